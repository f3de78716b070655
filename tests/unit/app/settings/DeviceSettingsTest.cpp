// What each layout shows and restores, and the capture page's monitor names.
#include <gtest/gtest.h>

#include "settings/DeviceSettings.h"
#include "settings/MonitorNames.h"

using namespace deskmate::settings;
using S = DeviceSetting;

namespace {

// Keeps kEveryDeviceSetting's order, so each expected vector below must list its settings in that
// same order; the board counts as colour capable unless told otherwise.
std::vector<S> ShownSettings(PageLayout layout, bool colourCapable = true) {
    std::vector<S> shown;
    for (S setting : kEveryDeviceSetting) {
        if (ShownIn(layout, setting, colourCapable)) shown.push_back(setting);
    }
    return shown;
}

}  // namespace

// The comparisons check order as well as membership, and the None layout shows no setting at all.
TEST(DeviceSettings, EachLayoutShowsItsGroups) {
    EXPECT_EQ(
        ShownSettings(PageLayout::V8),
        (std::vector<S>{S::ColourMode, S::Density, S::BindingMargin, S::PaperSize, S::TimeStamp,
                        S::PrintRatio, S::ImageFormat, S::StampFormat, S::Installation}));
    EXPECT_EQ(ShownSettings(PageLayout::R30),
              (std::vector<S>{S::PaperSize, S::PrintRatio, S::DataRatio, S::ImageFormat,
                              S::Resolution, S::HeaderFooter, S::EraseCheck, S::ColourProhibited}));
    EXPECT_EQ(ShownSettings(PageLayout::T30),
              (std::vector<S>{S::ColourMode, S::Density, S::PaperSize, S::PrintRatio, S::DataRatio,
                              S::ImageFormat, S::Resolution, S::HeaderFooter, S::EraseCheck,
                              S::ColourProhibited}));
    EXPECT_TRUE(ShownSettings(PageLayout::None).empty());
}

// Only the colour prohibition depends on the board being colour capable; paper size stays shown on
// both layouts.
TEST(DeviceSettings, AMonochromeBoardNeverOffersTheColourProhibition) {
    for (PageLayout layout : {PageLayout::R30, PageLayout::T30}) {
        EXPECT_FALSE(ShownIn(layout, S::ColourProhibited, false));
        EXPECT_TRUE(ShownIn(layout, S::PaperSize, false));
    }
}

TEST(DeviceSettings, RestoreDefaultsPerLayout) {
    struct Case {
        PageLayout layout;
        std::vector<std::pair<S, int>> defaults;
    };
    const Case cases[] = {
        {PageLayout::V8,
         {{S::ColourMode, 1},
          {S::Density, 0},
          {S::BindingMargin, 0},
          {S::PaperSize, 0},
          {S::TimeStamp, 1},
          {S::StampFormat, 0},
          {S::PrintRatio, 1},
          {S::ImageFormat, 0},
          {S::Installation, 0}}},
        {PageLayout::R30,
         {{S::PaperSize, 0},
          {S::PrintRatio, 1},
          {S::ImageFormat, 1},
          {S::EraseCheck, 0},
          {S::HeaderFooter, 1},
          {S::ColourProhibited, 0},
          {S::Resolution, 0},
          {S::DataRatio, 1}}},
        {PageLayout::T30,
         {{S::ColourMode, 0},
          {S::Density, 0},
          {S::PaperSize, 0},
          {S::PrintRatio, 1},
          {S::ImageFormat, 1},
          {S::EraseCheck, 0},
          {S::HeaderFooter, 1},
          {S::ColourProhibited, 0},
          {S::Resolution, 0},
          {S::DataRatio, 1}}},
    };
    // Counting the settings that have a default, and not only checking the listed ones, catches a
    // layout that restores a value for a setting missing from its list.
    for (const Case& c : cases) {
        std::size_t withDefault = 0;
        for (S setting : kEveryDeviceSetting) withDefault += DefaultOf(c.layout, setting) ? 1 : 0;
        EXPECT_EQ(withDefault, c.defaults.size());
        for (const auto& [setting, value] : c.defaults) {
            EXPECT_EQ(DefaultOf(c.layout, setting), value) << "setting " << Index(setting);
        }
    }
    // With no layout, no setting has a default to restore.
    for (S setting : kEveryDeviceSetting) EXPECT_FALSE(DefaultOf(PageLayout::None, setting));
}

TEST(MonitorNames, TheLastPartOfTheNameGivesTheDisplay) {
    // Worked results: "HDMI-A-3" gives 3 and "a1\DISPLAY4" gives 4. A name that gives no display
    // gives 0, as for "eDP", the empty name and "DP-6".
    const std::pair<std::string, int> cases[] = {
        {"\\\\.\\DISPLAY1", 1},
        {"\\\\.\\DISPLAY2", 2},
        {"HDMI-A-3", 3},
        {"DP-5", 5},
        {"a1\\DISPLAY4", 4},
        {"DP-6", 0},
        {"eDP", 0},
        {"", 0},
        {"X12", 1},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(DisplayNumberOf(name), number) << name;
    // Names that give 0, like "offscreen", are dropped and the rest keep their input order: "DP-2"
    // gives 2 and "HDMI-1" gives 1.
    EXPECT_EQ(DisplayNumbersOf({"DP-2", "offscreen", "HDMI-1"}), (std::vector<int>{2, 1}));
}
