#pragma once
// The board settings of the device page: one radio group each, whose item index is the one-byte
// value the board uses. Which of them a layout shows and what "Restore defaults" puts in them.

#include <array>
#include <cstdint>
#include <optional>

namespace deskmate::settings {

// The three device page layouts (the R-35 takes the R-30's).
enum class PageLayout { None, V8, R30, T30 };

// In the order Set sends them; the date and time go between installation and resolution.
enum class DeviceSetting {
    ColourMode,
    Density,
    BindingMargin,
    PaperSize,
    TimeStamp,
    PrintRatio,
    DataRatio,
    ImageFormat,
    StampFormat,
    Installation,
    Resolution,
    HeaderFooter,
    EraseCheck,
    ColourProhibited,
};

inline constexpr std::size_t kDeviceSettingCount = 14;

inline constexpr std::array<DeviceSetting, kDeviceSettingCount> kEveryDeviceSetting{
    DeviceSetting::ColourMode,   DeviceSetting::Density,          DeviceSetting::BindingMargin,
    DeviceSetting::PaperSize,    DeviceSetting::TimeStamp,        DeviceSetting::PrintRatio,
    DeviceSetting::DataRatio,    DeviceSetting::ImageFormat,      DeviceSetting::StampFormat,
    DeviceSetting::Installation, DeviceSetting::Resolution,       DeviceSetting::HeaderFooter,
    DeviceSetting::EraseCheck,   DeviceSetting::ColourProhibited,
};

constexpr std::size_t Index(DeviceSetting setting) {
    return static_cast<std::size_t>(setting);
}

// The board's command byte for the setting.
std::uint8_t CommandOf(DeviceSetting setting);

// Whether `layout` shows the setting's group. The colour-prohibited group also needs a board
// that reports itself colour-capable: a monochrome board (value 2) never offers it.
bool ShownIn(PageLayout layout, DeviceSetting setting, bool colourCapable);

// "Restore defaults": the value for the setting on `layout`, or nothing where the layout leaves
// the group alone.
std::optional<int> DefaultOf(PageLayout layout, DeviceSetting setting);

}  // namespace deskmate::settings
