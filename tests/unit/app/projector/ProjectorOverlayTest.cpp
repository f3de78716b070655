// The projector layer: building it from the markers or the default rectangle, the handles
// around it, and the edits the handles allow or refuse.

#include <gtest/gtest.h>

#include "projector/ProjectorOverlay.h"

namespace deskmate::projector {
namespace {

QImage Capture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return image;
}

MarkerCorners Rect(int left, int top, int width, int height) {
    MarkerCorners c;
    c.x = {left, left + width, left + width, left};
    c.y = {top, top, top + height, top + height};
    return c;
}

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet.bodyHeight = 1200;
        sheet.displayControl = {1500, 1000};
        sheet.bounds = QRect(0, 0, 1800, 1200);
        overlay.SetCapture(Capture(1024, 768));
    }
    // A layer built where markers were found: 800 x 600 at (200, 150).
    void BuildFound() {
        built = overlay.Build(Rect(200, 150, 800, 600), sheet, 18);
        ASSERT_FALSE(overlay.Layer().isNull());
    }

    OverlaySheet sheet;
    ProjectorOverlay overlay;
    MarkerCorners built;
};

TEST_F(Overlay, NoMarkersGiveTheDefaultRectangleAtATenthOfTheDisplay) {
    const MarkerCorners c = overlay.Build(MarkerCorners{}, sheet, 18);
    // a = trunc(1200 * 0.9) = 1080, b = trunc(1080 * 1024 / 768) = 1440.
    EXPECT_EQ(overlay.Layer().size(), QSize(1440, 1080));
    EXPECT_EQ(overlay.ReferenceSize(), QSize(1440, 1080));
    EXPECT_EQ(overlay.Position(), QPoint(150, 100));
    EXPECT_EQ(c.x[0], 150);
    EXPECT_EQ(c.y[0], 100);
    EXPECT_EQ(c.x[1], 1440);
    EXPECT_EQ(c.y[2], 1080);
    // The handles frame the layer.
    const MarkerCorners frame = overlay.Corners();
    EXPECT_EQ(frame, Rect(150, 100, 1440, 1080));
}

TEST_F(Overlay, FoundMarkersPlaceTheLayerAtTheQuadrilateralBelowTheHeaderBand) {
    sheet.headerHeight = 40;
    BuildFound();
    EXPECT_EQ(overlay.Position(), QPoint(200, 190));
    EXPECT_EQ(overlay.Layer().size(), QSize(800, 600));
    EXPECT_EQ(overlay.Corners(), Rect(200, 190, 800, 600));
    EXPECT_EQ(built, Rect(200, 150, 800, 600));
    EXPECT_EQ(overlay.HandleAt(Handle::TopRight), QPoint(1000 - 18, 190));
    EXPECT_EQ(overlay.HandleAt(Handle::BottomRight), QPoint(1000 - 18, 790 - 18));
    EXPECT_EQ(overlay.HandleAt(Handle::Top), QPoint((200 + 982) / 2, 190));
}

TEST_F(Overlay, AQuadrilateralFarFromARectangleGoesToTheDefaultPosition) {
    MarkerCorners skew = Rect(200, 150, 800, 600);
    skew.y[1] = 150 + 200;  // top edge drops by more than 20 % of the capture's height (153.6)
    built = overlay.Build(skew, sheet, 18);
    EXPECT_EQ(overlay.Position(), QPoint(150, 100));
    EXPECT_EQ(built.x[0], 150);
}

TEST_F(Overlay, TheLayerTakesTheCapturedPictureThroughTheFilter) {
    BuildFound();
    // A smooth ramp survives warp and box blur close to where it was.
    const QRgb middle = overlay.Layer().pixel(400, 300);
    EXPECT_NEAR(qRed(middle), 127, 3);
    EXPECT_NEAR(qGreen(middle), 127, 3);
    EXPECT_EQ(qBlue(middle), 90);
}

struct HandleCase {
    const char* name;
    Handle handle;
    QPoint release;          // where the handle is let go
    MarkerCorners expected;  // the quadrilateral afterwards (unchanged when refused)
};

class HandleEdits : public Overlay, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(HandleEdits, EachHandleMovesItsCornerOrEdgeWithinTheRules) {
    BuildFound();
    const HandleCase& c = GetParam();
    const bool changed = overlay.ReleaseHandle(c.handle, c.release, 1.0, sheet);
    EXPECT_EQ(overlay.Corners(), c.expected);
    EXPECT_EQ(changed, !(c.expected == Rect(200, 150, 800, 600)));
    if (changed) {
        // The layer is the new quadrilateral's bounding box, at its origin.
        const MarkerCorners& q = c.expected;
        const int left = std::min(q.x[0], q.x[3]);
        const int top = std::min(q.y[0], q.y[1]);
        EXPECT_EQ(overlay.Position(), QPoint(left, top));
        EXPECT_EQ(overlay.Layer().width(), std::max({q.x[0], q.x[1], q.x[2], q.x[3]}) -
                                               std::min({q.x[0], q.x[1], q.x[2], q.x[3]}));
        // The edge handles sit in the middle of their edges again.
        const QPoint tl = overlay.HandleAt(Handle::TopLeft);
        const QPoint tr = overlay.HandleAt(Handle::TopRight);
        EXPECT_EQ(overlay.HandleAt(Handle::Top),
                  QPoint((tl.x() + tr.x()) / 2, (tl.y() + tr.y()) / 2));
    }
}

MarkerCorners With(MarkerCorners c, int corner, QPoint at) {
    c.x[std::size_t(corner)] = at.x();
    c.y[std::size_t(corner)] = at.y();
    return c;
}

const MarkerCorners kFound = Rect(200, 150, 800, 600);

INSTANTIATE_TEST_SUITE_P(
    Handles, HandleEdits,
    ::testing::Values(
        HandleCase{"TopLeftCorner", Handle::TopLeft, {250, 180}, With(kFound, 0, {250, 180})},
        HandleCase{"TopRightCorner", Handle::TopRight, {1050, 120}, With(kFound, 1, {1050, 120})},
        HandleCase{
            "BottomRightCorner", Handle::BottomRight, {960, 800}, With(kFound, 2, {960, 800})},
        HandleCase{"BottomLeftCorner", Handle::BottomLeft, {150, 700}, With(kFound, 3, {150, 700})},
        // 20 % of the 800-wide top edge is 160: a corner moved 161 across is refused.
        HandleCase{"TopLeftCornerTooFar", Handle::TopLeft, {361, 150}, kFound},
        HandleCase{"CornerReleasedInPlace", Handle::BottomLeft, {200, 750}, kFound},
        HandleCase{"TopEdge", Handle::Top, {600, 100}, Rect(200, 100, 800, 650)},
        HandleCase{"BottomEdge", Handle::Bottom, {600, 800}, Rect(200, 150, 800, 650)},
        HandleCase{"LeftEdge", Handle::Left, {100, 400}, Rect(100, 150, 900, 600)},
        // The reference width is 800: 1.25 times is accepted, 1.3 times refused.
        HandleCase{"RightEdgeTo125Percent", Handle::Right, {1200, 400}, Rect(200, 150, 1000, 600)},
        HandleCase{"RightEdgeTo130PercentRefused", Handle::Right, {1240, 400}, kFound},
        HandleCase{"BottomEdgeBelowThreeQuartersRefused", Handle::Bottom, {600, 590}, kFound},
        HandleCase{"EdgeWithinTwoDisplayPixelsIgnored", Handle::Left, {198, 400}, kFound}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overlay, MovingTheLayerStopsTwoPixelsBeyondTheSheetAndBetweenTheBands) {
    sheet.headerHeight = 40;
    sheet.footerHeight = 30;
    BuildFound();
    const QPoint handleBefore = overlay.HandleAt(Handle::BottomRight) - overlay.Position();
    overlay.MoveLayer({1500, -50}, sheet);
    EXPECT_EQ(overlay.Position(), QPoint(1800 - 800 + 2, 40));
    EXPECT_EQ(overlay.HandleAt(Handle::BottomRight) - overlay.Position(), handleBefore);
    overlay.MoveLayer({-20, 900}, sheet);
    EXPECT_EQ(overlay.Position(), QPoint(0, 1200 - 30 - 600 + 2));
}

TEST_F(Overlay, AnEditPastTheSheetIsHeldOnIt) {
    sheet.bounds = QRect(0, 0, 1100, 800);
    BuildFound();
    ASSERT_TRUE(overlay.ReleaseHandle(Handle::Right, {1150, 400}, 1.0, sheet));
    // 950 wide from x 200 would end at 1150: moved to end 2 pixels beyond the 1100 bound.
    EXPECT_EQ(overlay.Layer().width(), 950);
    EXPECT_EQ(overlay.Position().x(), 1100 - 950 + 2);
}

TEST_F(Overlay, NoCaptureNoLayer) {
    ProjectorOverlay empty;
    empty.Build(Rect(200, 150, 800, 600), sheet, 18);
    EXPECT_TRUE(empty.Layer().isNull());
    EXPECT_FALSE(empty.ReleaseHandle(Handle::Right, {1100, 400}, 1.0, sheet));
}

}  // namespace
}  // namespace deskmate::projector
