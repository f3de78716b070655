// The projector overlay's pixel work: the warp of the captured screen into the sheet's
// quadrilateral and the 3 x 3 filter from the ini file.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <random>
#include <vector>

#include "imaging/Filter3x3.h"
#include "imaging/Warp.h"

namespace deskmate::imaging {
namespace {

QImage Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int i = 0; i < w * 3; ++i) row[i] = std::uint8_t(rng());
    }
    return image;
}

// The filter written the plain way: every tap clamped to the image, one division per channel.
QImage ReferenceFilter(const QImage& image, const Kernel3x3& kernel) {
    QImage out(image.size(), QImage::Format_RGB888);
    const int divisor = kernel.divisor == 0 ? 1 : kernel.divisor;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sy = std::clamp(y + dy, 0, image.height() - 1);
                        const int sx = std::clamp(x + dx, 0, image.width() - 1);
                        sum += kernel.weights[std::size_t((dy + 1) * 3 + dx + 1)] *
                               image.constScanLine(sy)[sx * 3 + c];
                    }
                }
                out.scanLine(y)[x * 3 + c] = std::uint8_t(std::clamp(sum / divisor, 0, 255));
            }
        }
    }
    return out;
}

struct KernelCase {
    const char* name;
    Kernel3x3 kernel;
    int width;
    int height;
};

class Filter3x3Cases : public ::testing::TestWithParam<KernelCase> {};

TEST_P(Filter3x3Cases, MatchesThePlainConvolutionEverywhereBordersIncluded) {
    const KernelCase& c = GetParam();
    const QImage image = Noise(c.width, c.height, 7);
    EXPECT_EQ(Filter3x3(image, c.kernel), ReferenceFilter(image, c.kernel));
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, Filter3x3Cases,
    ::testing::Values(
        KernelCase{"BoxBlurDefaults", {}, 37, 11},
        KernelCase{"SharpenNegativeTapsClampAtZero", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}, 20, 9},
        KernelCase{
            "EdgeSumsNegativeTruncateTowardZero", {{-1, -2, -1, 0, 0, 0, 1, 2, 1}, 3}, 16, 8},
        KernelCase{"DivisorZeroCountsAsOne", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}, 5, 5},
        KernelCase{"NegativeDivisor", {{0, 0, 0, 0, -2, 0, 0, 0, 0}, -3}, 6, 4},
        KernelCase{"OnePixelWide", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}, 1, 7},
        KernelCase{"OneRow", {}, 9, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filter3x3, NullGivesNull) {
    EXPECT_TRUE(Filter3x3(QImage(), {}).isNull());
}

QImage Quadrants(int w, int h) {
    // Top-left red, top-right green, bottom-right blue, bottom-left black.
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            image.setPixel(x, y,
                           !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0))
                                   : (right ? qRgb(0, 0, 255) : qRgb(0, 0, 0)));
        }
    return image;
}

TEST(WarpIntoQuad, NothingFromNothing) {
    const Quad skew{QPoint(0, 0), QPoint(100, 10), QPoint(90, 80), QPoint(5, 70)};
    EXPECT_TRUE(WarpIntoQuad(QImage(), skew).isNull());
    const Quad flat{QPoint(0, 0), QPoint(100, 0), QPoint(100, 0), QPoint(0, 0)};
    EXPECT_TRUE(WarpIntoQuad(Quadrants(40, 30), flat).isNull());
}

TEST(WarpIntoQuad, AnAxisParallelRectangleIsAResampleToItsSize) {
    const Quad rect{QPoint(0, 0), QPoint(80, 0), QPoint(80, 60), QPoint(0, 60)};
    std::vector<int> steps;
    const QImage warped =
        WarpIntoQuad(Quadrants(40, 30), rect, [&](int percent) { steps.push_back(percent); });
    ASSERT_EQ(warped.size(), QSize(80, 60));
    EXPECT_EQ(warped.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(warped.pixel(70, 50), qRgb(0, 0, 255));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 100);
}

TEST(WarpIntoQuad, ASkewedQuadTakesEachQuadrantToItsCornerAndLeavesTheOutsideWhite) {
    // A keystoned projection: the top edge wider than the bottom.
    const Quad keystone{QPoint(0, 0), QPoint(400, 20), QPoint(340, 300), QPoint(60, 290)};
    std::vector<int> steps;
    const QImage warped =
        WarpIntoQuad(Quadrants(320, 240), keystone, [&](int percent) { steps.push_back(percent); });
    ASSERT_EQ(warped.size(), QSize(400, 300));
    EXPECT_EQ(warped.pixel(40, 40), qRgb(255, 0, 0));
    EXPECT_EQ(warped.pixel(340, 60), qRgb(0, 255, 0));
    EXPECT_EQ(warped.pixel(300, 250), qRgb(0, 0, 255));
    EXPECT_EQ(warped.pixel(100, 250), qRgb(0, 0, 0));
    // Beside the narrowing bottom edge and above the sloping top edge nothing was painted.
    EXPECT_EQ(warped.pixel(5, 295), qRgb(255, 255, 255));
    EXPECT_EQ(warped.pixel(395, 295), qRgb(255, 255, 255));
    EXPECT_EQ(warped.pixel(390, 2), qRgb(255, 255, 255));
    // Inside the quadrilateral no hole is left: no pure white anywhere well inside it.
    for (int y = 40; y < 260; ++y)
        for (int x = 90; x < 320; ++x)
            ASSERT_NE(warped.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    // Progress climbs in steps to the end.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), 100);
}

TEST(WarpIntoQuad, ASmoothPictureLandsWhereTheEdgeInterpolationPutsIt) {
    // Each source pixel (u, v) goes to the point between the left and right edges at its row and
    // column fraction; a smooth ramp read back there matches within the smoothing's reach.
    const int w = 256, h = 192;
    QImage ramp(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp.setPixel(x, y, qRgb(x, y * 255 / (h - 1), 128));
    const Quad quad{QPoint(10, 0), QPoint(500, 30), QPoint(480, 390), QPoint(0, 360)};
    const QImage warped = WarpIntoQuad(ramp, quad);
    ASSERT_EQ(warped.size(), QSize(500, 390));
    for (double v = 0.1; v < 0.95; v += 0.1) {
        for (double u = 0.1; u < 0.95; u += 0.1) {
            const double lx = 10 + (0 - 10) * v, ly = 0 + 360 * v;
            const double rx = 500 + (480 - 500) * v, ry = 30 + (390 - 30) * v;
            const int x = int(lx + (rx - lx) * u), y = int(ly + (ry - ly) * u);
            const QRgb got = warped.pixel(x, y);
            EXPECT_NEAR(qRed(got), u * w, 6) << u << "," << v;
            EXPECT_NEAR(qGreen(got), v * 255, 6) << u << "," << v;
        }
    }
}

}  // namespace
}  // namespace deskmate::imaging
