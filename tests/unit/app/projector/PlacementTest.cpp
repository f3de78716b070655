// Where the marker windows go on the projector monitor, what they show, and the full-screen
// display's size and place.

#include <gtest/gtest.h>

#include "projector/FullScreenLayout.h"
#include "projector/MarkerPlacement.h"

namespace deskmate::projector {
namespace {

// The side is 2.7 % and the inset 0.45 % of the monitor's width, and the margin 2.2 % of its
// height, each truncated. Corners are offset from the monitor's own origin: the right column is at
// width - side (1024 - 27 = 997), and the bottom row at height - side - margin (768 - 27 - 16 =
// 725), so the bottom markers stay above the margin while the top ones sit at the margin.
TEST(PlaceMarkers, A1024x768ProjectorRightOfTheMainScreen) {
    const MarkerPlacement p = PlaceMarkers(QRect(1920, 0, 1024, 768));
    EXPECT_EQ(p.side, 27);    // trunc(27.648)
    EXPECT_EQ(p.inset, 4);    // trunc(4.608)
    EXPECT_EQ(p.margin, 16);  // trunc(16.896)
    EXPECT_EQ(p.positions[0], QPoint(1920, 16));
    EXPECT_EQ(p.positions[1], QPoint(1920 + 997, 16));
    EXPECT_EQ(p.positions[2], QPoint(1920 + 997, 725));
    EXPECT_EQ(p.positions[3], QPoint(1920, 725));
}

// Negative origins are added as they stand: the bottom-right marker lands at (-51, -74), still
// inside the monitor.
TEST(PlaceMarkers, AFullHdMonitorAboveAndLeftOfTheOrigin) {
    const MarkerPlacement p = PlaceMarkers(QRect(-1920, -1080, 1920, 1080));
    EXPECT_EQ(p.side, 51);    // trunc(51.84)
    EXPECT_EQ(p.inset, 8);    // trunc(8.64)
    EXPECT_EQ(p.margin, 23);  // trunc(23.76)
    EXPECT_EQ(p.positions[2], QPoint(-1920 + 1920 - 51, -1080 + 1080 - 51 - 23));
}

// An index from 0 to count - 1 is kept; anything outside that range, negative included, becomes
// monitor 0.
TEST(ValidProjectorMonitor, AnIndexBeyondTheMonitorsFallsBackToTheFirst) {
    EXPECT_EQ(ValidProjectorMonitor(1, 2), 1);
    EXPECT_EQ(ValidProjectorMonitor(2, 2), 0);
    EXPECT_EQ(ValidProjectorMonitor(-1, 2), 0);
    EXPECT_EQ(ValidProjectorMonitor(0, 1), 0);
}

// A 27-pixel marker with a 4-pixel ring: the centre (13, 13) and the corner (0, 0) stay
// see-through. The outline is black around any colour but black itself, which gets a white
// outline.
TEST(DrawMarker, ARingOfTheColourOnSeeThroughYellowOutlinedInBlackOrWhite) {
    const QImage red = DrawMarker(27, 4, QColor(255, 0, 0));
    ASSERT_EQ(red.size(), QSize(27, 27));
    EXPECT_EQ(red.pixel(0, 0), kMarkerSeeThrough);    // outside the disc
    EXPECT_EQ(red.pixel(13, 13), kMarkerSeeThrough);  // the hole
    EXPECT_EQ(red.pixel(13, 2), qRgb(255, 0, 0));     // the ring
    EXPECT_EQ(red.pixel(13, 0), qRgb(0, 0, 0));       // the outer outline
    const QImage black = DrawMarker(27, 4, QColor(0, 0, 0));
    EXPECT_EQ(black.pixel(13, 0), qRgb(255, 255, 255));
    EXPECT_EQ(black.pixel(13, 2), qRgb(0, 0, 0));
}

// The region must match the picture pixel for pixel, so every see-through pixel, the hole
// included, is cut away.
TEST(MarkerShape, TheRingAndItsOutlinesShowAndTheYellowIsCutAway) {
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 0), QColor(255, 255, 255)}) {
        const QImage picture = DrawMarker(51, 8, colour);
        const QRegion shape = MarkerShape(picture);
        int shown = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool ink = picture.pixel(x, y) != kMarkerSeeThrough;
                ASSERT_EQ(shape.contains(QPoint(x, y)), ink) << x << "," << y;
                shown += ink;
            }
        }
        EXPECT_FALSE(shape.contains(QPoint(25, 25))) << "the hole lets the screen through";
        EXPECT_TRUE(shape.contains(QPoint(25, 3))) << "the ring";
        EXPECT_GT(shown, 51 * 8) << "a ring, not a sliver";
        EXPECT_LT(shown, 51 * 51 / 2) << "not the square";
    }
}

// The sheet's scanned size and squeeze choice go in; the display size and its centred top-left
// corner are expected out.
struct FullScreenCase {
    const char* name;
    QSize screen;
    double scanWidth, scanHeight;
    bool squeeze;
    QSize display;
    QPoint centred;
};

class FullScreen : public ::testing::TestWithParam<FullScreenCase> {};

TEST_P(FullScreen, DisplaySizeAndCentring) {
    const FullScreenCase& c = GetParam();
    const double r = FullScreenRatio(c.scanWidth, c.scanHeight, c.squeeze);
    const QSize display = FullScreenDisplaySize(c.screen, r);
    EXPECT_EQ(display, c.display);
    EXPECT_EQ(CentredDisplay(c.screen, display), c.centred);
}

// Sizes and offsets truncate: for the tall sheet, 1080 * 1700 / 1152 = 1593.75 gives 1593, and
// (1920 - 1593) / 2 = 163.5 gives 163.
INSTANTIATE_TEST_SUITE_P(
    Sheets, FullScreen,
    ::testing::Values(
        // A wide sheet: full width, centred vertically.
        FullScreenCase{"Wide", {1920, 1080}, 3000, 1000, false, {1920, 640}, {0, 220}},
        // Taller than the screen's proportion: as high as the screen, narrower, centred.
        FullScreenCase{"Tall", {1920, 1080}, 1700, 1152, false, {1593, 1080}, {163, 0}},
        // The squeezed wide T-30 counts three quarters of its width: 1152 / (1700 * 0.75).
        FullScreenCase{"SqueezedWide", {1920, 1080}, 1700, 1152, true, {1195, 1080}, {362, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deskmate::projector
