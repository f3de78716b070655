/*
 * Per-setting facts of the device page: the protocol command byte each setting is sent with,
 * whether a page layout shows the setting's group, and the item a shown group starts at. DefaultOf
 * asks ShownIn first, so a hidden group never gets a default. SettingsWriter::SettingPacket puts
 * CommandOf's byte in front of the one-byte value.
 */
#include "settings/DeviceSettings.h"

#include "protocol/Codes.h"

namespace deskmate::settings {

using protocol::Code;
using protocol::ToByte;

// Each listed setting maps to one protocol code. A value not listed in the switch falls through to
// 0.
std::uint8_t CommandOf(DeviceSetting setting) {
    switch (setting) {
        case DeviceSetting::ColourMode:
            return ToByte(Code::ColorMode);
        case DeviceSetting::Density:
            return ToByte(Code::Density);
        case DeviceSetting::BindingMargin:
            return ToByte(Code::BindingMargin);
        case DeviceSetting::PaperSize:
            return ToByte(Code::PaperSize);
        case DeviceSetting::TimeStamp:
            return ToByte(Code::TimeStamp);
        case DeviceSetting::PrintRatio:
            return ToByte(Code::PrintRatio);
        case DeviceSetting::DataRatio:
            return ToByte(Code::DataRatio);
        case DeviceSetting::ImageFormat:
            return ToByte(Code::ImageFileType);
        case DeviceSetting::StampFormat:
            return ToByte(Code::TimeStampFormat);
        case DeviceSetting::Installation:
            return ToByte(Code::Installation);
        case DeviceSetting::Resolution:
            return ToByte(Code::Resolution);
        case DeviceSetting::HeaderFooter:
            return ToByte(Code::HeaderFooterPrinting);
        case DeviceSetting::EraseCheck:
            return ToByte(Code::EraseReminder);
        case DeviceSetting::ColourProhibited:
            return ToByte(Code::ColorProhibition);
    }
    return 0;
}

// PaperSize, PrintRatio and ImageFormat show on every layout except None. `colourCapable` matters
// only for ColourProhibited, which needs both a non-V-8 layout and a colour board. For example,
// R30 shows neither ColourMode nor Density.
bool ShownIn(PageLayout layout, DeviceSetting setting, bool colourCapable) {
    if (layout == PageLayout::None) return false;
    const bool v8 = layout == PageLayout::V8;
    switch (setting) {
        case DeviceSetting::PaperSize:
        case DeviceSetting::PrintRatio:
        case DeviceSetting::ImageFormat:
            return true;
        case DeviceSetting::ColourMode:
        case DeviceSetting::Density:
            return layout != PageLayout::R30;
        case DeviceSetting::BindingMargin:
        case DeviceSetting::TimeStamp:
        case DeviceSetting::StampFormat:
        case DeviceSetting::Installation:
            return v8;
        case DeviceSetting::DataRatio:
        case DeviceSetting::Resolution:
        case DeviceSetting::HeaderFooter:
        case DeviceSetting::EraseCheck:
            return !v8;
        case DeviceSetting::ColourProhibited:
            return !v8 && colourCapable;
    }
    return false;
}

std::optional<int> DefaultOf(PageLayout layout, DeviceSetting setting) {
    // ShownIn is asked as if the board could print colour, so on a non-V-8 layout ColourProhibited
    // gets default 0 even where the page hides it. Hidden groups, such as DataRatio on the V-8,
    // return nothing before the switch.
    if (!ShownIn(layout, setting, true)) return std::nullopt;
    switch (setting) {
        case DeviceSetting::ColourMode:
            // The V-8 starts in colour, the T-30 in monochrome.
            return layout == PageLayout::V8 ? 1 : 0;
        case DeviceSetting::ImageFormat:
            // ImageFormat starts at item 0 on the V-8 and at item 1 on the R-30 and T-30.
            return layout == PageLayout::V8 ? 0 : 1;
        case DeviceSetting::TimeStamp:  // item 1 is "off"
        case DeviceSetting::PrintRatio:
        case DeviceSetting::DataRatio:
        case DeviceSetting::HeaderFooter:
            return 1;
        // Every other shown setting starts at its first item, for example Density, PaperSize and
        // Resolution.
        default:
            return 0;
    }
}

}  // namespace deskmate::settings
