/*
 * Maps colour values to their stream names and back with a linear scan of one table. ColorToIdent
 * needs an exact 32-bit match, so a system colour matches only with its 0xFF000000 bits set.
 * IdentToColor compares names with EqualsIgnoreCase. In both directions the first matching entry
 * wins, and a miss returns nullptr or false.
 */
#include "VclColors.h"

#include <array>
#include <cstdint>

#include "AsciiCase.h"

namespace deskmate::hfdesigner {
namespace {

struct NamedColor {
    std::uint32_t value;
    const char* name;
};

// System colours are 0xFF000000 plus the system colour index.
constexpr std::uint32_t kSys = 0xFF000000u;

// Values use the same low-byte-red layout as TColor, so clRed is 0x0000FF and clBlue is 0xFF0000;
// the array size must equal the entry count.
constexpr std::array<NamedColor, 52> kColors{{
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {kSys | 10, "clActiveBorder"},
    {kSys | 2, "clActiveCaption"},
    {kSys | 12, "clAppWorkSpace"},
    {kSys | 1, "clBackground"},
    {kSys | 15, "clBtnFace"},
    {kSys | 20, "clBtnHighlight"},
    {kSys | 16, "clBtnShadow"},
    {kSys | 18, "clBtnText"},
    {kSys | 9, "clCaptionText"},
    {0x20000000, "clDefault"},
    {kSys | 27, "clGradientActiveCaption"},
    {kSys | 28, "clGradientInactiveCaption"},
    {kSys | 17, "clGrayText"},
    {kSys | 13, "clHighlight"},
    {kSys | 14, "clHighlightText"},
    {kSys | 26, "clHotLight"},
    {kSys | 11, "clInactiveBorder"},
    {kSys | 3, "clInactiveCaption"},
    {kSys | 19, "clInactiveCaptionText"},
    {kSys | 24, "clInfoBk"},
    {kSys | 23, "clInfoText"},
    {kSys | 4, "clMenu"},
    {kSys | 30, "clMenuBar"},
    {kSys | 29, "clMenuHighlight"},
    {kSys | 7, "clMenuText"},
    {0x1FFFFFFF, "clNone"},
    {kSys | 0, "clScrollBar"},
    {kSys | 21, "cl3DDkShadow"},
    {kSys | 22, "cl3DLight"},
    {kSys | 5, "clWindow"},
    {kSys | 6, "clWindowFrame"},
    {kSys | 8, "clWindowText"},
}};

}  // namespace

// The returned pointer refers to a string literal in the table, so it stays valid for the life of
// the program.
const char* ColorToIdent(TColor color) {
    for (const NamedColor& named : kColors) {
        if (named.value == static_cast<std::uint32_t>(color)) {
            return named.name;
        }
    }
    return nullptr;
}

// `color` is written only on a match; when false is returned it is left as it was.
bool IdentToColor(std::string_view ident, TColor& color) {
    for (const NamedColor& named : kColors) {
        if (EqualsIgnoreCase(named.name, ident)) {
            color = static_cast<TColor>(named.value);
            return true;
        }
    }
    return false;
}

}  // namespace deskmate::hfdesigner
