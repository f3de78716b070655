#pragma once
// The backend's options as frontends know them: mode (Color / Gray, as the board offers),
// resolution in dpi (standard, and high where the board has it), the scan area, which is the
// board's sheet: each of its ranges holds the one value of the sheet's edge, and on the R-35 the
// source: the page the sheet stands on, or all pages (one image per sane_start).
//
// sane_control_option values come from the frontend: every index, action, pointer, string
// length and value is checked before it is used.

#include <sane/sane.h>

#include <array>

#include "BoardScanner.h"
#include "ScanLines.h"

namespace deskmate::sane {

class ScanOptions {
  public:
    enum Index : SANE_Int {
        kCount = 0,
        kModeGroup,
        kMode,
        kResolution,
        kGeometryGroup,
        kTopLeftX,
        kTopLeftY,
        kBottomRightX,
        kBottomRightY,
        kPagesGroup,  // R-35 only, as is the source
        kSource,
        kOptionCount,
    };
    static constexpr const char* kCurrentPage = "Current page";
    static constexpr const char* kAllPages = "All pages";

    // From the board's identity: the modes it offers, its dpi, its sheet.
    void Describe(const BoardIdentity& identity);

    const SANE_Option_Descriptor* Descriptor(SANE_Int option) const;
    SANE_Status Control(SANE_Int option, SANE_Action action, void* value, SANE_Int* info);

    bool Colour() const { return m_colour; }
    bool AllPages() const { return m_allPages; }
    bool High() const { return m_resolution == m_highDpi; }
    bool HasResolutionChoice() const { return m_resolutions[0] == 2; }
    // What a scan with these options will give, before the image header says it exactly.
    ScanGeometry ExpectedGeometry(const BoardIdentity& identity) const;

  private:
    std::array<SANE_Option_Descriptor, kOptionCount> m_descriptors{};
    std::array<SANE_String_Const, 3> m_modes{};
    std::array<SANE_String_Const, 3> m_sources{kCurrentPage, kAllPages, nullptr};
    SANE_Int m_count = kOptionCount;  // the boards without pages stop before the pages group
    bool m_allPages = false;
    std::array<SANE_Word, 3> m_resolutions{};  // count, then the dpi values
    std::array<SANE_Range, 4> m_areaRanges{};  // top-left x, y, bottom-right x, y in mm
    SANE_Fixed m_width = 0;
    SANE_Fixed m_height = 0;
    bool m_colour = false;
    SANE_Word m_resolution = 200;
    SANE_Word m_standardDpi = 200;
    SANE_Word m_highDpi = 0;
};

}  // namespace deskmate::sane
