/*
 * Marker search is exercised on synthetic sheets with four square rings of one colour at the
 * corners of a rectangle. FindMarkers takes a view, a colour index and board facts, and the found
 * corners and image facts are then read back. It returns 0 whenever it could run, whether or not
 * markers were found, and -1 for an unusable view. In both failure cases the corners end up all
 * zero, whatever was there before.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSheet.h"
#include "projector/Dmposition.h"

using namespace deskmate::projector;
using namespace deskmate::projector::test;

namespace {

// Every ring here is drawn by TestSheet::Ring with these two values.
constexpr int kSide = 30;
constexpr int kInset = 5;

// Rings with their top-left corners at the corners of (left, top, width, height).
void Rings(TestSheet& sheet, int left, int top, int width, int height, Rgb colour) {
    // The four corners run clockwise from the top left, so the rings' outer box spans left .. left
    // + width + kSide.
    sheet.Ring(left, top, kSide, kInset, colour);
    sheet.Ring(left + width, top, kSide, kInset, colour);
    sheet.Ring(left + width, top + height, kSide, kInset, colour);
    sheet.Ring(left, top + height, kSide, kInset, colour);
}

bool IsRectangle(const MarkerCorners& c) {
    // The corners pair up as the top edge 0-1, the right edge 1-2, the bottom edge 2-3 and the
    // left edge 3-0.
    return c.y[0] == c.y[1] && c.x[1] == c.x[2] && c.y[2] == c.y[3] && c.x[0] == c.x[3];
}

// The quadrilateral for rings drawn at (left, top, width, height): the rings' outer box, pushed
// out by 2.2 % up and down.
void ExpectScreenOf(const MarkerCorners& c, int left, int top, int width, int height) {
    const int right = left + width + kSide;
    const int bottom = top + height + kSide;
    // For rings at (100, 120, 1100, 780), the bottom is 930 and grow = 810 x 22 / 1000 = 17. So
    // y[0] is expected near 103 and y[2] near 947.
    const int grow = (bottom - top) * 22 / 1000;
    EXPECT_NEAR(c.x[0], left, 3);
    EXPECT_NEAR(c.x[1], right, 3);
    EXPECT_NEAR(c.y[0], top - grow, 4);
    EXPECT_NEAR(c.y[2], bottom + grow, 4);
}

// The model code is 0x30, with the second field false; passing true instead doubles the corners,
// as the high-resolution case shows.
const MarkerSearchBoard kBoard{0x30, false};

}  // namespace

TEST(Dmposition, FindsRingsOfEachColourAndIgnoresOtherColours) {
    struct Case {
        int index;
        Rgb marker;
        Rgb distractor;
    };
    const Case cases[] = {
        {kMarkerRed, kRed, kBlue},
        {kMarkerGreen, {20, 230, 40}, kRed},
        {kMarkerBlue, {30, 60, 220}, kBlack},
        {kMarkerBlack, {40, 40, 40}, kGreen},
        {kMarkerAnyColour, {120, 120, 250}, kWhite},
    };
    for (const Case& c : cases) {
        TestSheet sheet(1400, 1000);
        Rings(sheet, 100, 120, 1100, 780, c.marker);
        // Another colour's set, better aligned and inside the first: must not take part.
        Rings(sheet, 300, 250, 800, 600, c.distractor);
        Dmposition position;
        ASSERT_EQ(position.FindMarkers(sheet.View(), c.index, kBoard), 0) << c.index;
        ASSERT_TRUE(position.Found()) << c.index;
        EXPECT_TRUE(IsRectangle(position.Corners()));
        ExpectScreenOf(position.Corners(), 100, 120, 1100, 780);
        EXPECT_EQ(position.ImageWidth(), 1400);
        EXPECT_EQ(position.ImageHeight(), 1000);
        EXPECT_EQ(position.BitsPerPixel(), 24);
        // 24 bits per pixel gives 3 bytes each, with rows counted unpadded: 1400 x 1000 x 3.
        EXPECT_EQ(position.ImageDataSize(), 1400u * 1000u * 3u);
    }
}

TEST(Dmposition, HighResolutionDoublesTheCornersAndOrderDoesNotMatter) {
    TestSheet sheet(1300, 1000);
    Rings(sheet, 80, 60, 1000, 760, kRed);
    Dmposition normal;
    ASSERT_EQ(normal.FindMarkers(sheet.View(), kMarkerRed, kBoard), 0);
    ASSERT_TRUE(normal.Found());

    // The same pixels stored bottom-up in blue, green, red order.
    std::vector<std::uint8_t> dib(sheet.Bytes().size());
    const std::size_t rowBytes = static_cast<std::size_t>(sheet.Width()) * 3;
    for (int y = 0; y < sheet.Height(); ++y) {
        const std::uint8_t* src = sheet.Bytes().data() + y * rowBytes;
        std::uint8_t* dst = dib.data() + (sheet.Height() - 1 - y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
    }
    // The view starts at the last stored row and walks back with a negative stride, so row 0 is
    // still the top of the sheet.
    const RgbImageView bottomUp{dib.data() + (sheet.Height() - 1) * rowBytes, sheet.Width(),
                                sheet.Height(), -static_cast<std::ptrdiff_t>(rowBytes),
                                ChannelOrder::Bgr};
    Dmposition doubled;
    ASSERT_EQ(doubled.FindMarkers(bottomUp, kMarkerRed, {0x30, true}), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(doubled.Corners().x[i], 2 * normal.Corners().x[i]);
        EXPECT_EQ(doubled.Corners().y[i], 2 * normal.Corners().y[i]);
    }
}

TEST(Dmposition, MarkerSpacingDependsOnTheWideBoard) {
    TestSheet sheet(1000, 800);
    Rings(sheet, 50, 50, 700, 550, kRed);
    Dmposition position;
    // The same rings at 700 x 550 spacing are rejected for model code 0x57 and accepted for 0x30.
    ASSERT_EQ(position.FindMarkers(sheet.View(), kMarkerRed, {0x57, false}), 0);
    EXPECT_FALSE(position.Found());
    ASSERT_EQ(position.FindMarkers(sheet.View(), kMarkerRed, kBoard), 0);
    EXPECT_TRUE(position.Found());
}

TEST(Dmposition, NothingConvincingIsResult0WithZeroCorners) {
    Dmposition position;
    TestSheet found(1400, 1000);
    Rings(found, 100, 100, 1100, 780, kRed);
    ASSERT_EQ(position.FindMarkers(found.View(), kMarkerRed, kBoard), 0);
    ASSERT_TRUE(position.Found());

    // A blank sheet: the previous result does not survive.
    TestSheet blank(1400, 1000);
    EXPECT_EQ(position.FindMarkers(blank.View(), kMarkerRed, kBoard), 0);
    // The earlier find is discarded; nothing found still returns 0.
    EXPECT_TRUE(position.Corners().IsZero());

    // One marker replaced by a 12 x 30 bar: the bar is no marker, three are not enough.
    TestSheet bar(1400, 1000);
    Rings(bar, 100, 100, 1100, 780, kRed);
    // The white square erases the bottom-right ring at (1200, 880). A 12 x 30 bar, ratio 40, goes
    // in its place.
    bar.Rect(1200, 880, 35, 35, kWhite);
    bar.Rect(1210, 882, 12, 30, kRed);
    EXPECT_EQ(position.FindMarkers(bar.View(), kMarkerRed, kBoard), 0);
    EXPECT_FALSE(position.Found());

    // Clusters of markers near each corner giving 5 * 5 * 2 * 3 = 150 candidates.
    TestSheet crowd(1300, 1000);
    const auto cluster = [&](int left, int top, int count) {
        for (int k = 0; k < count; ++k) crowd.Ring(left + 25 * k, top + 25 * k, 22, 4, kRed);
    };
    cluster(100, 100, 5);
    cluster(1000, 100, 5);
    cluster(1000, 750, 2);
    cluster(100, 750, 2);
    // With clusters of 5, 5, 2 and 2 rings there are 5 x 5 x 2 x 2 = 100 candidate quadrilaterals.
    ASSERT_EQ(position.FindMarkers(crowd.View(), kMarkerRed, kBoard), 0);
    EXPECT_TRUE(position.Found()) << "exactly 100 candidates still choose";
    // Redrawing the bottom-left cluster with three rings adds one at (150, 800), giving 150
    // candidates. At that count no choice is made.
    cluster(100, 750, 3);
    EXPECT_EQ(position.FindMarkers(crowd.View(), kMarkerRed, kBoard), 0);
    EXPECT_TRUE(position.Corners().IsZero());
}

TEST(Dmposition, CannotRunWithoutAnImage) {
    std::vector<std::uint8_t> pixels(30, 255);
    // The views are: a null pointer, zero width, zero height, and a stride of 29 below the 10 x 3
    // = 30 bytes of a row.
    const RgbImageView invalid[] = {
        {nullptr, 10, 1, 30, ChannelOrder::Rgb},
        {pixels.data(), 0, 1, 30, ChannelOrder::Rgb},
        {pixels.data(), 10, 0, 30, ChannelOrder::Rgb},
        {pixels.data(), 10, 1, 29, ChannelOrder::Rgb},  // rows overlap
    };
    for (const RgbImageView& view : invalid) {
        Dmposition position;
        // The corners are preset so that a result of -1 is seen to clear them.
        position.SetCorners({{1, 2, 3, 4}, {5, 6, 7, 8}});
        EXPECT_EQ(position.FindMarkers(view, kMarkerRed, kBoard), -1);
        EXPECT_TRUE(position.Corners().IsZero());
    }
}
