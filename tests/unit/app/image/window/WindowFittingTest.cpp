/*
 * The image window's sizing arithmetic is pinned down here with no widgets involved. The default
 * display size comes from a screen size and a height-over-width ratio, and the window is placed
 * around it. The squeeze option is chosen per board, and it changes the ratio. The display is then
 * refitted to a resized window. Throughout, a window is its display plus 20 in width and 110 in
 * height, and the ratio is height divided by width.
 */
#include <gtest/gtest.h>

#include "imagewin/WindowFitting.h"

namespace deskmate::imagewin {
namespace {

TEST(DefaultDisplaySize, GrowsToTheLargestWidthWhoseHeightFits) {
    // 1280 x 1024 and a 1.4 : 1 sheet: w starts at 1071 under a height limit of 793 and grows
    // to 1111, where trunc(1111 / 1.4) = 793 still fits.
    const Size display = DefaultDisplaySize({1280, 1024}, 1000.0 / 1400.0);
    EXPECT_EQ(display, (Size{1111, 793}));
    const Rect window = WindowPlacement(display, {1280, 1024}, 0, 0);
    // The window is 1131 x 903, centred across the monitor at x = (1280 - 1131) / 2 = 74, and set
    // 16 below the monitor's top.
    EXPECT_EQ(window, (Rect{(1280 - 1131) / 2, 16, 1131, 903}));
}

TEST(DefaultDisplaySize, AVeryWideSheetStopsOneShortOfTheFramedScreen) {
    // At ratio 0.05 the height never binds, so the width runs to its cap, 1280 - 21 = 1259.
    EXPECT_EQ(DefaultDisplaySize({1280, 1024}, 0.05).width, 1280 - 21);
}

TEST(DefaultDisplaySize, ATallSheetShrinksUntilItsHeightFits) {
    const Size display = DefaultDisplaySize({1280, 1024}, 2.0);
    // Here the width is the free side: 396 gives 792, while 397 would give 794, over the limit.
    EXPECT_EQ(display.height, 792);  // the limit is 793; 2 x 396 is the largest even fit
    EXPECT_EQ(display.width, 396);
}

TEST(WindowPlacement, FollowsTheMonitorOfTheMainPanel) {
    const Rect window = WindowPlacement({1000, 700}, {1920, 1080}, 1920, 100);
    // On a monitor starting at x 1920 with its top at 100, the window is at x = 1920 + 450 and y =
    // 100 + 16.
    EXPECT_EQ(window, (Rect{1920 + (1920 - 1020) / 2, 116, 1020, 810}));
}

struct SqueezeCase {
    const char* name;
    BoardFacts board;
    Squeeze expected;
};

// In these cases the squeeze is offered only with model code 0x57 on a board that is neither V-8
// nor R-35. A data ratio withdraws the offer except on a T-30. Wherever it is not offered, it is
// reported as on.
TEST(SqueezeFor, PerModelAndModelCode) {
    const SqueezeCase cases[] = {
        {"wide T-30", {.t30 = true, .modelCode = 0x57}, {true, false}},
        {"T-30", {.t30 = true, .modelCode = 0x51}, {false, true}},
        {"T-30 ignores data ratio",
         {.t30 = true, .modelCode = 0x57, .dataRatio = 1},
         {true, false}},
        {"wide R-30", {.modelCode = 0x57}, {true, false}},
        {"wide R-30 with data ratio", {.modelCode = 0x57, .dataRatio = 1}, {false, true}},
        {"R-30", {.modelCode = 0x52}, {false, true}},
        {"V-8", {.v8 = true, .modelCode = 0x57}, {false, true}},
        {"R-35", {.r35 = true, .modelCode = 0x57}, {false, true}},
    };
    for (const SqueezeCase& c : cases) {
        const Squeeze s = SqueezeFor(c.board);
        EXPECT_EQ(s.available, c.expected.available) << c.name;
        EXPECT_EQ(s.on, c.expected.on) << c.name;
    }
}

TEST(AspectRatio, TheSqueezeCountsThreeQuartersOfTheWidthOnAWideT30Only) {
    // Only with both flags does the width count at three quarters: 900 / (1200 x 0.75) = 1.0.
    // Otherwise the ratio is 900 / 1200.
    EXPECT_DOUBLE_EQ(AspectRatio(1200, 900, true, true), 1.0);
    EXPECT_DOUBLE_EQ(AspectRatio(1200, 900, true, false), 0.75);
    EXPECT_DOUBLE_EQ(AspectRatio(1200, 900, false, true), 0.75);
}

// The client area is 10 narrower and 66 shorter than the window. The default display is 1000 x 750
// at ratio 0.75.
FitRequest Request(Size window, bool widthChanged, bool heightChanged) {
    FitRequest q;
    q.window = window;
    q.client = {window.width - 10, window.height - 66};
    q.widthChanged = widthChanged;
    q.heightChanged = heightChanged;
    q.defaultDisplay = {1000, 750};
    q.r = 0.75;
    return q;
}

TEST(FitToWindow, TooSmallSnapsTo130By90) {
    for (const Size window : {Size{130, 500}, Size{500, 90}, Size{20, 20}}) {
        const FitResult fit = FitToWindow(Request(window, true, true));
        EXPECT_TRUE(fit.snapped);
        EXPECT_EQ(fit.window, (Size{130, 90}));
    }
    // A width of 130 or less, or a height of 90 or less, snaps; 131 x 91 is the smallest size left
    // alone.
    EXPECT_FALSE(FitToWindow(Request({131, 91}, true, true)).snapped);
}

struct FitCase {
    const char* name;
    Size window;
    bool widthChanged;
    bool heightChanged;
    Size display;
};

// A changed side sets the display as the window minus 20 or 110, and the other side follows at
// 0.75, truncated. Examples: a width of 700 gives 525, and a height of 456 gives 608. When both
// change, the tighter side wins: 490 wide gives 367, under 456. The result never passes 1000 x
// 750.
TEST(FitToWindow, FollowsTheChangedSidesWithinTheDefaultSize) {
    const FitCase cases[] = {
        {"width only", {720, 900}, true, false, {700, 525}},
        {"width beyond the default", {1800, 900}, true, false, {1000, 750}},
        {"height only", {1020, 566}, false, true, {608, 456}},
        {"both, the height binds", {810, 566}, true, true, {608, 456}},
        {"both, the width binds", {510, 900}, true, true, {490, 367}},
        {"both beyond the default", {3000, 3000}, true, true, {1000, 750}},
    };
    for (const FitCase& c : cases) {
        const FitResult fit = FitToWindow(Request(c.window, c.widthChanged, c.heightChanged));
        EXPECT_EQ(fit.display, c.display) << c.name;
        EXPECT_EQ(fit.window, (Size{c.display.width + 20, c.display.height + 110})) << c.name;
    }
}

TEST(FitToWindow, MaximisedTakesTheDefaultSize) {
    FitRequest q = Request({1920, 1080}, false, false);
    q.maximised = true;
    // Maximised ignores the changed sides, and the default size is used as it stands.
    EXPECT_EQ(FitToWindow(q).display, (Size{1000, 750}));
    q.squeezeOn = true;
    q.defaultDisplay = {900, 750};
    EXPECT_EQ(FitToWindow(q).display, (Size{1000, 750}));  // the height leads: 750 / 0.75
}

}  // namespace
}  // namespace deskmate::imagewin
