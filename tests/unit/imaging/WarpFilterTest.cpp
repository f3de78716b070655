// The projector overlay's pixel work: the warp of the captured screen into the sheet's
// quadrilateral and the 3 x 3 filter from the ini file.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "imaging/Filter3x3.h"
#include "imaging/Resample.h"
#include "imaging/SimdLevel.h"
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

// The filter written the plain way: every tap clamped to the image, one division per channel,
// in 64 bits so that any weights an ini file can hold sum exactly.
QImage ReferenceFilter(const QImage& image, const Kernel3x3& kernel) {
    QImage out(image.size(), QImage::Format_RGB888);
    const std::int64_t divisor = kernel.divisor == 0 ? 1 : kernel.divisor;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                std::int64_t sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sy = std::clamp(y + dy, 0, image.height() - 1);
                        const int sx = std::clamp(x + dx, 0, image.width() - 1);
                        sum += std::int64_t(kernel.weights[std::size_t((dy + 1) * 3 + dx + 1)]) *
                               image.constScanLine(sy)[sx * 3 + c];
                    }
                }
                out.scanLine(y)[x * 3 + c] =
                    std::uint8_t(std::clamp<std::int64_t>(sum / divisor, 0, 255));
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

// Every way the filter can run (one thread or two; the portable loops; the vector form's box,
// separable and nine-tap sums; the wide-sum fallback) against the plain convolution, on rows too
// short for a vector step, a step and a bit, and two steps and a bit, with one to three rows.
class Filter3x3Routes : public ::testing::TestWithParam<KernelCase> {};

TEST_P(Filter3x3Routes, EveryRouteMatchesThePlainConvolutionAtEverySize) {
    const Kernel3x3& kernel = GetParam().kernel;
    for (const SimdLevel level : {SimdLevel::Portable, SimdLevel::Avx2}) {
        for (const int width : {1, 2, 3, 17, 33}) {
            for (const int height : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message()
                             << "SIMD level " << int(level) << ", " << width << " x " << height);
                const QImage image = Noise(width, height, unsigned(width * 7 + height));
                const QImage expected = ReferenceFilter(image, kernel);
                CapSimd(level);
                const QImage oneThread = Filter3x3(image, kernel);
                const QImage twoThreads = Filter3x3(image, kernel, 2);
                CapSimd(SimdLevel::Avx2);
                EXPECT_EQ(oneThread, expected);
                EXPECT_EQ(twoThreads, expected);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, Filter3x3Routes,
    ::testing::Values(
        KernelCase{"Box", {}, 0, 0},
        KernelCase{"BinomialSeparable", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}, 0, 0},
        KernelCase{"SobelSeparableWithNegatives", {{1, 0, -1, 2, 0, -2, 1, 0, -1}, 1}, 0, 0},
        KernelCase{"OneRowOfWeights", {{0, 0, 0, 1, 2, 1, 0, 0, 0}, 4}, 0, 0},
        KernelCase{"SharpenNegatives", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}, 0, 0},
        KernelCase{"UnevenNineTaps", {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 45}, 0, 0},
        KernelCase{"HeavyButFitting", {{9, 9, 9, 9, 9, 9, 9, 9, 9}, 81}, 0, 0},
        KernelCase{
            "SumsBeyondSixteenBits", {{100, 200, 100, 200, 400, 200, 100, 200, 100}, 1600}, 0, 0},
        KernelCase{"DivisorZeroCountsAsOne", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 0}, 0, 0},
        KernelCase{
            "NegativeDivisorNegativeWeights", {{-1, -1, -1, -1, -1, -1, -1, -1, -1}, -9}, 0, 0},
        KernelCase{"NegativeDivisorMixedSigns", {{-1, -2, -1, 0, 0, 0, 1, 2, 1}, -3}, 0, 0},
        // What a broken or hostile ini file can hold: sums far beyond 32 bits, the extreme divisor.
        KernelCase{
            "ExtremeIniValues",
            {{INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX, 7, -7}, INT_MIN},
            0,
            0},
        KernelCase{"ExtremeWeightsSmallDivisor",
                   {{INT_MAX, 0, 0, 0, INT_MAX, 0, 0, 0, INT_MIN}, 1 << 30},
                   0,
                   0}),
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

// The warp's canvas painted the plain way, straight from the integer arithmetic: corners to source
// scale and doubled, a white 24-bit canvas of the doubled corners' bounds, every source pixel at
// its target point and the row below, a stepped-over column filled with the pixel before.
QImage ReferenceCanvas(const QImage& source, const Quad& quad) {
    const int w = source.width(), h = source.height();
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (const QPoint& p : quad) {
        left = std::min(left, p.x()), right = std::max(right, p.x());
        top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
    }
    Quad c;
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = QPoint(quad[i].x() * w / (right - left) * 2, quad[i].y() * h / (bottom - top) * 2);
    int cl = INT_MAX, cr = INT_MIN, ct = INT_MAX, cb = INT_MIN;
    for (const QPoint& p : c) {
        cl = std::min(cl, p.x()), cr = std::max(cr, p.x());
        ct = std::min(ct, p.y()), cb = std::max(cb, p.y());
    }
    for (QPoint& p : c) p -= QPoint(cl, ct);
    QImage canvas(cr - cl, cb - ct, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    const auto put = [&](int x, int y, QRgb colour) {
        canvas.setPixel(std::clamp(x, 0, canvas.width() - 1), std::clamp(y, 0, canvas.height() - 1),
                        colour);
    };
    for (int j = 0; j < h; ++j) {
        const int lx = c[0].x() + (c[3].x() - c[0].x()) * j / h;
        const int ly = c[0].y() + j * (c[3].y() - c[0].y()) / h;
        const int rx = c[1].x() + (c[2].x() - c[1].x()) * j / h;
        const int ry = c[1].y() + (c[2].y() - c[1].y()) * j / h;
        int px = 0, py = 0;
        for (int k = 0; k < w; ++k) {
            const int x = std::clamp(lx + (rx - lx) * k / w, 0, canvas.width() - 1);
            const int y = std::clamp(ly + (ry - ly) * k / w, 0, canvas.height() - 1);
            if (k > 0 && px + 1 < x) {
                put(px + 1, py, source.pixel(k - 1, j));
                put(px + 1, py + 1, source.pixel(k - 1, j));
            }
            put(x, y, source.pixel(k, j));
            put(x, y + 1, source.pixel(k, j));
            px = x, py = y;
        }
    }
    return canvas;
}

// An area average in floating point: target pixel (x, y) is the mean of the canvas area
// [x * sx, (x + 1) * sx) x [y * sy, (y + 1) * sy), partly covered pixels counted in part.
QImage ReferenceShrink(const QImage& canvas, QSize size) {
    const auto weights = [](int from, int to) {
        std::vector<std::vector<std::pair<int, double>>> taps(static_cast<std::size_t>(to));
        const double scale = double(from) / to;
        for (int i = 0; i < to; ++i)
            for (int s = int(i * scale); s < std::min((i + 1) * scale, double(from)); ++s)
                taps[std::size_t(i)].emplace_back(
                    s,
                    (std::min((i + 1) * scale, s + 1.0) - std::max(i * scale, double(s))) / scale);
        return taps;
    };
    const auto rows = weights(canvas.height(), size.height());
    const auto columns = weights(canvas.width(), size.width());
    QImage out(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            double sum[3] = {0, 0, 0};
            for (const auto& [sy, wy] : rows[std::size_t(y)])
                for (const auto& [sx, wx] : columns[std::size_t(x)])
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += wy * wx * canvas.constScanLine(sy)[sx * 3 + ch];
            for (int ch = 0; ch < 3; ++ch)
                out.scanLine(y)[x * 3 + ch] =
                    std::uint8_t(std::clamp(std::lround(sum[ch]), 0L, 255L));
        }
    return out;
}

int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            largest = std::max(largest, std::abs(a.constScanLine(y)[i] - b.constScanLine(y)[i]));
    return largest;
}

struct QuadCase {
    const char* name;
    Quad quad;
};

class WarpAgainstPlainPainting : public ::testing::TestWithParam<QuadCase> {};

// On noise a pixel painted in the wrong place, lost, or painted in the wrong order changes the
// target by tens of levels; the smoothing's fixed-point rounding by one or two.
TEST_P(WarpAgainstPlainPainting, MatchesTheCanvasPaintedPixelByPixelAndAveraged) {
    const QImage source = Noise(61, 47, 11);
    const Quad& quad = GetParam().quad;
    const QImage canvas = ReferenceCanvas(source, quad);
    for (const SimdLevel level : {SimdLevel::Portable, SimdLevel::Avx2}) {
        CapSimd(level);
        const QImage warped = WarpIntoQuad(source, quad);
        CapSimd(SimdLevel::Avx2);
        ASSERT_FALSE(warped.isNull());
        const QImage expected =
            warped.width() <= canvas.width() && warped.height() <= canvas.height()
                ? ReferenceShrink(canvas, warped.size())
                : ResampleSmooth(canvas, warped.size());
        ASSERT_EQ(warped.size(), expected.size());
        EXPECT_LE(LargestDifference(warped, expected), 2) << "SIMD level " << int(level);
        CapSimd(level);
        EXPECT_EQ(WarpIntoQuad(source, quad, {}, 2), warped) << "SIMD level " << int(level);
        CapSimd(SimdLevel::Avx2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quads, WarpAgainstPlainPainting,
    ::testing::Values(
        QuadCase{"Keystone", {QPoint(0, 3), QPoint(80, 0), QPoint(77, 60), QPoint(4, 58)}},
        // Rows slope across a third of the canvas: many canvas rows are open at once.
        QuadCase{"SteepRows", {QPoint(0, 0), QPoint(90, 40), QPoint(85, 100), QPoint(3, 70)}},
        // The bottom edge above the top edge: later source rows paint above earlier ones.
        QuadCase{"UpsideDown", {QPoint(2, 70), QPoint(90, 66), QPoint(88, 0), QPoint(0, 5)}},
        QuadCase{"Mirrored", {QPoint(95, 0), QPoint(0, 6), QPoint(5, 80), QPoint(90, 75)}},
        // Narrower than the source: pixels land on the same column and overwrite each other.
        QuadCase{"Squeezed", {QPoint(0, 0), QPoint(30, 2), QPoint(28, 40), QPoint(1, 38)}},
        // Wider than the doubled canvas: painted whole, then resampled up.
        QuadCase{"Enlarged", {QPoint(0, 0), QPoint(300, 10), QPoint(290, 200), QPoint(6, 190)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A helper thread does the lower half of the target rows, painting every source row that reaches
// them on its own: each canvas pixel must get its paints in the same order as with one thread,
// and progress stays on the calling thread.
TEST(WarpIntoQuad, TwoThreadsGiveTheSameBytesAndReportProgressOnTheCallingThread) {
    const QImage capture = Noise(480, 270, 5);
    const Quad keystone{QPoint(0, 4), QPoint(500, 0), QPoint(496, 380), QPoint(5, 377)};
    std::vector<int> oneThreadSteps;
    const QImage oneThread =
        WarpIntoQuad(capture, keystone, [&](int percent) { oneThreadSteps.push_back(percent); });
    for (int round = 0; round < 5; ++round) {
        std::vector<int> steps;
        bool elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        const QImage twoThreads = WarpIntoQuad(
            capture, keystone,
            [&](int percent) {
                steps.push_back(percent);
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
            },
            2);
        ASSERT_EQ(twoThreads, oneThread) << "round " << round;
        EXPECT_EQ(steps, oneThreadSteps);
        EXPECT_FALSE(elsewhere);
    }
}

}  // namespace
}  // namespace deskmate::imaging
