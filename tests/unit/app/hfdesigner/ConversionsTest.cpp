/*
 * Tests the two-way scaling between screen pixels at an area width W and board dots, how both
 * directions round, and the area sizes derived from the screen. The expected values fit a strip
 * 1500 dots wide. For example, ScreenToBoard(5, 750) is 5 × 1500 / 750 = 10, and BoardToScreen(5,
 * 750) is 2.5, which rounds half to even to 2.
 */
#include <gtest/gtest.h>

#include "hfdesigner/Conversions.h"

namespace deskmate::hfdesigner {
namespace {

// One row of expectations: at width w, `value` in pixels must give toBoard dots, and `value` read
// as dots must give toScreen pixels.
struct Conversion {
    int w;
    int value;
    int toBoard;
    int toScreen;
};

TEST(Conversions, RoundHalvesToEvenBothWays) {
    // In the W 1536 row, 140 px are 136.72 dots, so 137, and 140 dots are 143.36 px, so 143.
    const Conversion cases[] = {
        {750, 5, 10, 2},                            // 2.5 -> 2
        {750, 7, 14, 4},                            // 3.5 -> 4
        {750, 1, 2, 0},                             // 0.5 -> 0
        {750, 3, 6, 2},                             // 1.5 -> 2
        {1000, 1, 2, 1},                            // 1.5 -> 2; 0.667 -> 1
        {1000, 3, 4, 2},                            // 4.5 -> 4
        {1000, 5, 8, 3},                            // 7.5 -> 8; 3.333 -> 3
        {1536, 140, 137, 143}, {750, -5, -10, -2},  // -2.5 -> -2
        {750, -7, -14, -4},                         // -3.5 -> -4
        {750, 0, 0, 0},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(::testing::Message() << "W " << c.w << ", value " << c.value);
        EXPECT_EQ(ScreenToBoard(c.value, c.w), c.toBoard);
        EXPECT_EQ(BoardToScreen(c.value, c.w), c.toScreen);
    }
}

TEST(Conversions, AreaWidthIsFourFifthsOfTheScreenRoundedHalfToEven) {
    const struct {
        int screen;
        int w;
    } cases[] = {{1024, 819},  {1366, 1093}, {1152, 922},   // 819.2, 1092.8, 921.6
                 {1536, 1229}, {1920, 1536}, {1022, 818}};  // 1228.8, exact, 817.6
    for (const auto& c : cases) EXPECT_EQ(AreaScreenWidth(c.screen), c.w) << c.screen;
}

TEST(Conversions, AreaHeightsFollowTheWidth) {
    // Heights are dots × W / 1500, rounded: 140 dots at W 750 give 70 px, and 50 dots at W 1536
    // give 51.2.
    EXPECT_EQ(AreaScreenHeight(140, 750), 70);
    EXPECT_EQ(AreaScreenHeight(50, 750), 25);
    EXPECT_EQ(AreaScreenHeight(50, 1536), 51);   // 51.2
    EXPECT_EQ(AreaScreenHeight(140, 1024), 96);  // 95.573
    // A width of zero gives 0 dots for any value.
    EXPECT_EQ(ScreenToBoard(5, 0), 0);           // no areas yet
}

TEST(Conversions, ScreenValuesSurviveTheTripThroughDots) {
    // Files store dots and are read back at the same W; for W up to the strip width the screen
    // value comes back unchanged.
    for (int w : {640, 750, 1023, 1500}) {
        // Each W here is at most 1500, so one pixel spans at least one dot and no two pixels round
        // to the same dot; values run from negative up to twice W.
        for (int v = -50; v <= 2 * w; ++v) {
            ASSERT_EQ(BoardToScreen(ScreenToBoard(v, w), w), v) << "W " << w << ", value " << v;
        }
    }
}

}  // namespace
}  // namespace deskmate::hfdesigner
