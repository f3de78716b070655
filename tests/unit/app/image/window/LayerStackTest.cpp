#include <gtest/gtest.h>

#include "imagewin/LayerStack.h"

namespace deskmate::imagewin {
namespace {

QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kInk = 0xff102030;
constexpr QRgb kNearWhite = 0xfffffffe;
constexpr QRgb kProjected = 0xff00c000;

TEST(LayerStackFlatten, APlainSheetHasNothingToFlatten) {
    LayerStack stack;
    stack.SetBase(Filled(8, 6, kInk));
    stack.At(kBodyLayer).image = stack.Base();
    QImage out;
    EXPECT_EQ(stack.Flatten(out), FlattenResult::NothingToFlatten);
    EXPECT_TRUE(out.isNull());
}

TEST(LayerStackFlatten, BandsArePastedOpaquelyAtTopAndBottom) {
    LayerStack stack;
    stack.SetBase(Filled(8, 10, kWhite));
    stack.At(kHeaderLayer).image = Filled(8, 2, kInk);
    stack.At(kFooterLayer).image = Filled(8, 3, kWhite);
    QImage out;
    ASSERT_EQ(stack.Flatten(out), FlattenResult::Flattened);
    ASSERT_EQ(out.size(), QSize(8, 10));
    EXPECT_EQ(out.pixel(0, 1), kInk);
    EXPECT_EQ(out.pixel(0, 2), kWhite);
    EXPECT_EQ(out.pixel(7, 9), kWhite);
}

TEST(LayerStackFlatten, TheProjectorShowsWhereTheBaseIsExactlyWhite) {
    LayerStack stack;
    QImage base = Filled(6, 4, kWhite);
    base.setPixel(2, 1, kInk);
    base.setPixel(3, 1, kNearWhite);
    stack.SetBase(base);
    stack.At(kBodyLayer).image = base;
    stack.At(kProjectorLayer).image = Filled(4, 2, kProjected);
    stack.At(kProjectorLayer).position = {1, 1};
    QImage out;
    ASSERT_EQ(stack.Flatten(out), FlattenResult::Flattened);
    ASSERT_EQ(out.size(), QSize(6, 4));
    EXPECT_EQ(out.pixel(1, 1), kProjected);
    EXPECT_EQ(out.pixel(2, 1), kInk);
    EXPECT_EQ(out.pixel(3, 1), kNearWhite);  // only pure white is transparent
    EXPECT_EQ(out.pixel(4, 2), kProjected);
    EXPECT_EQ(out.pixel(0, 0), kWhite);  // outside the projector: the base's white
    EXPECT_EQ(out.pixel(5, 3), kWhite);
}

TEST(LayerStackFlatten, ABandWithoutABaseFails) {
    LayerStack stack;
    stack.At(kHeaderLayer).image = Filled(8, 2, kInk);
    QImage out;
    EXPECT_EQ(stack.Flatten(out), FlattenResult::Failed);
}

TEST(LayerStackComposite, ShownLayersInIndexOrderWithWhiteLeftOut) {
    LayerStack stack;
    stack.SetBase(Filled(6, 6, kProjected));
    QImage body = Filled(6, 4, kWhite);
    body.setPixel(0, 0, kInk);
    stack.At(kBodyLayer) = {body, {0, 1}, true, true};
    stack.At(kHeaderLayer) = {Filled(6, 1, kInk), {0, 0}, true, false};
    stack.At(kFooterLayer) = {Filled(6, 1, kWhite), {0, 5}, false, false};  // hidden
    const QImage shown = stack.Composite();
    ASSERT_EQ(shown.size(), QSize(6, 6));
    EXPECT_EQ(shown.pixel(3, 0), kInk);                 // header
    EXPECT_EQ(shown.pixel(0, 1), kInk);                 // the body's ink
    EXPECT_EQ(shown.pixel(3, 2), kProjected);           // the body's white lets the base through
    EXPECT_EQ(shown.pixel(3, 5), kProjected);           // the hidden footer is not drawn
    EXPECT_EQ(stack.Base(), Filled(6, 6, kProjected));  // drawn on a copy, not on the sheet
}

// A received sheet is shown as it is held: the body and bands are views of its rows, and
// laying them back over it must not cost a second copy of a sheet of many megabytes.
TEST(LayerStackComposite, ASheetWithItsOwnRowsLaidOverItIsShownWithoutACopy) {
    LayerStack stack;
    QImage sheet = Filled(8, 6, kProjected);
    sheet.setPixel(2, 3, kInk);
    stack.SetBase(sheet);
    const auto rows = [&sheet](int first, int count) {
        return QImage(sheet.constScanLine(first), sheet.width(), count, sheet.bytesPerLine(),
                      sheet.format());
    };
    stack.At(kHeaderLayer) = {rows(0, 1), {0, 0}, true, false};
    stack.At(kBodyLayer) = {rows(1, 4), {0, 1}, true, true};
    stack.At(kFooterLayer) = {rows(5, 1), {0, 5}, true, false};
    const QImage shown = stack.Composite();
    EXPECT_EQ(shown, sheet);
    EXPECT_EQ(shown.constBits(), sheet.constBits());
}

TEST(LayerStackHitTest, TheTopmostShownLayerUnderThePoint) {
    LayerStack stack;
    stack.SetBase(Filled(20, 20, kWhite));
    stack.At(kBodyLayer) = {Filled(20, 20, kWhite), {0, 0}, true, true};
    stack.At(kFirstHandleLayer) = {Filled(4, 4, kWhite), {2, 2}, true, true};
    stack.At(kFirstHandleLayer + 1) = {Filled(4, 4, kInk), {10, 2}, false, true};
    EXPECT_EQ(stack.LayerAt({3, 3}), kFirstHandleLayer);
    EXPECT_EQ(stack.LayerAt({11, 3}), kBodyLayer);  // the hidden handle is not there
    EXPECT_EQ(stack.LayerAt({30, 30}), -1);
}

}  // namespace
}  // namespace deskmate::imagewin
