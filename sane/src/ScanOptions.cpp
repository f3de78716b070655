/*
 * Builds the SANE option descriptors for a copy board from its identity, then answers frontends'
 * get and set requests against them. Describe must run first: it fills the mode list, the
 * resolution word list and the area ranges that the descriptors point into, so the object must not
 * be copied or moved while a frontend holds those descriptors. Control keeps the chosen colour
 * mode, resolution and page source in members, which Colour, High, AllPages and ExpectedGeometry
 * report to the rest of the backend. On boards other than the R-35 the option count stops before
 * the pages group, so Descriptor and Control refuse the pages group and the source there.
 */
#include "ScanOptions.h"

#include <sane/saneopts.h>

#include <cstring>

namespace deskmate::sane {
namespace {

constexpr std::size_t kModeSize = 16;    // longest mode name with its NUL, rounded up
constexpr std::size_t kSourceSize = 16;  // longest source name with its NUL, rounded up

// A string option's value, from the frontend's buffer of at least `size` bytes: one of `list`,
// or nothing when the text is not on it (or has no end within the buffer).
const char* ListedString(const void* value, std::size_t size, const SANE_String_Const* list) {
    const auto* text = static_cast<const char*>(value);
    // A length equal to the buffer size means there is no NUL inside the buffer, so the text is
    // refused rather than read past its end.
    if (strnlen(text, size) == size) return nullptr;
    // The match returns the list's own pointer, not the frontend's buffer, so a caller can compare
    // the result by pointer, as the source branch of Control does with kAllPages.
    for (; *list != nullptr; ++list)
        if (std::strcmp(*list, text) == 0) return *list;
    return nullptr;
}

// Copies at most size - 1 bytes and always writes a NUL at the last byte, so a name longer than
// the option's size still ends within the frontend's buffer.
void CopyString(void* value, const char* text, std::size_t size) {
    std::strncpy(static_cast<char*>(value), text, size - 1);
    static_cast<char*>(value)[size - 1] = '\0';
}

// A group has no value and no capabilities; Control refuses any action on a group separately.
SANE_Option_Descriptor Group(const char* title) {
    SANE_Option_Descriptor d{};
    d.name = "";
    d.title = title;
    d.desc = "";
    d.type = SANE_TYPE_GROUP;
    d.cap = 0;
    return d;
}

SANE_Option_Descriptor AreaOption(const char* name, const char* title, const char* desc,
                                  const SANE_Range* range) {
    SANE_Option_Descriptor d{};
    d.name = name;
    d.title = title;
    d.desc = desc;
    d.type = SANE_TYPE_FIXED;
    d.unit = SANE_UNIT_MM;
    d.size = sizeof(SANE_Word);
    // The board scans its whole sheet: each range holds one value, the sheet's edge, so a
    // frontend that sets the area (scanimage always does) can only set the sheet.
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = range;
    return d;
}

// Converts pixels to millimetres as SANE fixed point; for example, 1600 pixels at 200 dpi gives
// 1600 × 25.4 / 200 = 203.2 mm. A dpi of 0 falls back to 200.
SANE_Fixed Millimetres(unsigned pixels, unsigned dpi) {
    return SANE_FIX(static_cast<double>(pixels) * 25.4 / static_cast<double>(dpi ? dpi : 200));
}

}  // namespace

void ScanOptions::Describe(const BoardIdentity& id) {
    const bool v8 = id.family == protocol::ModelFamily::V8;
    m_standardDpi = id.info.dotsPerInch ? id.info.dotsPerInch : 200;
    // High resolution doubles the lines and pixels on every board but the V-8.
    m_highDpi = v8 ? 0 : 2 * m_standardDpi;
    // A SANE word list starts with its count. A board at 200 dpi gets {2, 200, 400}. A V-8 gets
    // {1, 200, 0}, so its trailing 0 is never offered or accepted.
    m_resolutions = {v8 ? 1 : 2, m_standardDpi, m_highDpi};
    m_resolution = id.highResolution && !v8 ? m_highDpi : m_standardDpi;
    if (id.colourAllowed) {
        // A SANE string list ends at the first null; the three-slot array leaves room for that
        // terminator.
        m_modes = {SANE_VALUE_SCAN_MODE_COLOR, SANE_VALUE_SCAN_MODE_GRAY, nullptr};
        m_colour = id.colourMode;
    } else {
        m_modes = {SANE_VALUE_SCAN_MODE_GRAY, nullptr, nullptr};
        m_colour = false;
    }
    m_width = Millimetres(id.info.sheetWidth, m_standardDpi);
    m_height = Millimetres(id.info.sheetHeight, m_standardDpi);
    // Each range is {min, max, quant}, with min equal to max: 0 for the top-left edges, and the
    // sheet's width or height for the bottom-right edges.
    m_areaRanges = {SANE_Range{0, 0, 0}, SANE_Range{0, 0, 0}, SANE_Range{m_width, m_width, 0},
                    SANE_Range{m_height, m_height, 0}};

    auto& count = m_descriptors[kCount];
    count = {};
    count.name = "";
    count.title = SANE_TITLE_NUM_OPTIONS;
    count.desc = SANE_DESC_NUM_OPTIONS;
    count.type = SANE_TYPE_INT;
    count.size = sizeof(SANE_Word);
    // With only SOFT_DETECT the count cannot be selected, so Control's settable check refuses any
    // set on it.
    count.cap = SANE_CAP_SOFT_DETECT;

    m_descriptors[kModeGroup] = Group(SANE_TITLE_SCAN_MODE);

    auto& mode = m_descriptors[kMode];
    mode = {};
    mode.name = SANE_NAME_SCAN_MODE;
    mode.title = SANE_TITLE_SCAN_MODE;
    mode.desc = SANE_DESC_SCAN_MODE;
    mode.type = SANE_TYPE_STRING;
    mode.size = kModeSize;
    mode.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    mode.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    mode.constraint.string_list = m_modes.data();

    auto& resolution = m_descriptors[kResolution];
    resolution = {};
    resolution.name = SANE_NAME_SCAN_RESOLUTION;
    resolution.title = SANE_TITLE_SCAN_RESOLUTION;
    resolution.desc = SANE_DESC_SCAN_RESOLUTION;
    resolution.type = SANE_TYPE_INT;
    resolution.unit = SANE_UNIT_DPI;
    resolution.size = sizeof(SANE_Word);
    resolution.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    resolution.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    resolution.constraint.word_list = m_resolutions.data();

    m_descriptors[kGeometryGroup] = Group(SANE_I18N("Geometry"));
    m_descriptors[kTopLeftX] = AreaOption(SANE_NAME_SCAN_TL_X, SANE_TITLE_SCAN_TL_X,
                                          SANE_DESC_SCAN_TL_X, &m_areaRanges[0]);
    m_descriptors[kTopLeftY] = AreaOption(SANE_NAME_SCAN_TL_Y, SANE_TITLE_SCAN_TL_Y,
                                          SANE_DESC_SCAN_TL_Y, &m_areaRanges[1]);
    m_descriptors[kBottomRightX] = AreaOption(SANE_NAME_SCAN_BR_X, SANE_TITLE_SCAN_BR_X,
                                              SANE_DESC_SCAN_BR_X, &m_areaRanges[2]);
    m_descriptors[kBottomRightY] = AreaOption(SANE_NAME_SCAN_BR_Y, SANE_TITLE_SCAN_BR_Y,
                                              SANE_DESC_SCAN_BR_Y, &m_areaRanges[3]);

    // Only the R-35 has pages; the other boards' option list ends before them.
    m_count = id.family == protocol::ModelFamily::R35 ? kOptionCount : kPagesGroup;
    // Each Describe goes back to the current page, as it does to the board's reported colour mode
    // and resolution.
    m_allPages = false;
    m_descriptors[kPagesGroup] = Group(SANE_I18N("Pages"));
    auto& source = m_descriptors[kSource];
    source = {};
    source.name = SANE_NAME_SCAN_SOURCE;
    source.title = SANE_TITLE_SCAN_SOURCE;
    source.desc = SANE_I18N(
        "The page the sheet stands on, or pages 1 to 4 one after the other (one image each; the "
        "sheet goes back to its page afterwards)");
    source.type = SANE_TYPE_STRING;
    source.size = kSourceSize;
    source.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    source.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    source.constraint.string_list = m_sources.data();
}

const SANE_Option_Descriptor* ScanOptions::Descriptor(SANE_Int option) const {
    // Indices at or past m_count are hidden, which removes the pages group and the source on
    // boards other than the R-35.
    if (option < 0 || option >= m_count) return nullptr;
    return &m_descriptors[static_cast<std::size_t>(option)];
}

SANE_Status ScanOptions::Control(SANE_Int option, SANE_Action action, void* value, SANE_Int* info) {
    // Cleared first so that every refusal below leaves the frontend with no reload flags.
    if (info) *info = 0;
    if (option < 0 || option >= m_count || !value) return SANE_STATUS_INVAL;
    if (m_descriptors[static_cast<std::size_t>(option)].type == SANE_TYPE_GROUP)
        return SANE_STATUS_INVAL;
    // Read as a word only for the integer and fixed options; the string options use the raw buffer
    // instead.
    auto* word = static_cast<SANE_Word*>(value);

    if (action == SANE_ACTION_GET_VALUE) {
        switch (option) {
            case kCount:
                *word = m_count;
                break;
            case kSource:
                CopyString(value, m_allPages ? kAllPages : kCurrentPage, kSourceSize);
                break;
            case kMode: {
                const char* name =
                    m_colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
                std::strncpy(static_cast<char*>(value), name, kModeSize - 1);
                static_cast<char*>(value)[kModeSize - 1] = '\0';
                break;
            }
            case kResolution:
                *word = m_resolution;
                break;
            case kTopLeftX:
            case kTopLeftY:
                *word = 0;
                break;
            case kBottomRightX:
                *word = m_width;
                break;
            case kBottomRightY:
                *word = m_height;
                break;
        }
        return SANE_STATUS_GOOD;
    }
    if (action != SANE_ACTION_SET_VALUE) return SANE_STATUS_INVAL;  // no automatic values
    if (!SANE_OPTION_IS_SETTABLE(m_descriptors[static_cast<std::size_t>(option)].cap))
        return SANE_STATUS_INVAL;

    if (option == kSource) {
        const char* source = ListedString(value, kSourceSize, m_sources.data());
        if (source == nullptr) return SANE_STATUS_INVAL;
        // A pointer comparison is enough because ListedString hands back the entry from m_sources,
        // which holds kAllPages itself.
        m_allPages = source == kAllPages;
        return SANE_STATUS_GOOD;
    }
    if (option == kMode) {
        // The frontend's buffer is at least the option's size; read no further.
        const auto* text = static_cast<const char*>(value);
        const std::size_t length = strnlen(text, kModeSize);
        if (length == kModeSize) return SANE_STATUS_INVAL;
        for (const SANE_String_Const mode : m_modes) {
            if (mode && std::strcmp(mode, text) == 0) {
                const bool colour = std::strcmp(mode, SANE_VALUE_SCAN_MODE_COLOR) == 0;
                // The frontend is told to reload its parameters only when the mode actually
                // changes, since the colour mode changes the image format.
                if (info && colour != m_colour) *info |= SANE_INFO_RELOAD_PARAMS;
                m_colour = colour;
                return SANE_STATUS_GOOD;
            }
        }
        return SANE_STATUS_INVAL;
    }
    if (option != kResolution) {
        // The area: only the sheet's own edge.
        const SANE_Range* range = m_descriptors[static_cast<std::size_t>(option)].constraint.range;
        // min equals max here, so the only value accepted is the one already reported. Nothing is
        // stored, and the area stays the whole sheet.
        return *word == range->min ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
    }
    // Resolution: one of the listed values, nothing between.
    for (SANE_Word i = 1; i <= m_resolutions[0]; ++i) {
        // The loop runs from index 1 up to the count held in m_resolutions[0]. On a V-8 it checks
        // only the standard dpi.
        if (m_resolutions[static_cast<std::size_t>(i)] == *word) {
            if (info && *word != m_resolution) *info |= SANE_INFO_RELOAD_PARAMS;
            m_resolution = *word;
            return SANE_STATUS_GOOD;
        }
    }
    return SANE_STATUS_INVAL;
}

ScanGeometry ScanOptions::ExpectedGeometry(const BoardIdentity& id) const {
    ScanGeometry g;
    g.colour = m_colour;
    // On a V-8, m_highDpi is 0 and the resolution is never 0, so the scale stays 1. Elsewhere,
    // high resolution turns a 1600 × 2400 sheet into 3200 × 4800.
    const unsigned scale = High() ? 2 : 1;
    g.width = id.info.sheetWidth * scale;
    g.height = id.info.sheetHeight * scale;
    return g;
}

}  // namespace deskmate::sane
