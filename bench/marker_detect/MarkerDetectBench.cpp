// Marker search speed on a scanned-looking sheet (paper grain, specks, pen strokes in every ink
// colour, four projected rings), full size 3000 x 2000 and half size, single thread. The OpenCV
// pipeline beside it (one thread) does the comparable work: colour threshold, 45-pixel closings
// along rows and columns, AND, connected components; once with the components' statistics
// (boxes and areas, what the marker search needs from them) and once labelling alone, the
// leanest form of the same steps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "projector/Dmposition.h"

#if DESKMATE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using deskmate::projector::ChannelOrder;
using deskmate::projector::Dmposition;
using deskmate::projector::RgbImageView;

struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint8_t* At(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        std::uint8_t* p = At(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    RgbImageView View() const {
        return {rgb.data(), width, height, static_cast<std::ptrdiff_t>(width) * 3,
                ChannelOrder::Rgb};
    }
};

void Dot(Sheet& s, double cx, double cy, double radius, const std::uint8_t c[3]) {
    for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y) {
        for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                s.Set(x, y, c[0], c[1], c[2]);
        }
    }
}

// A ring as the marker windows draw it: a red disc outlined in black with an outlined hole.
void Ring(Sheet& s, int left, int top, int side, int inset) {
    const std::uint8_t red[3] = {250, 20, 30};
    const double c = side / 2.0;
    const double outer = side / 2.0;
    const double inner = side / 2.0 - inset;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            if (d > outer) continue;
            const bool outline = d > outer - 1 || std::abs(d - inner) < 0.5;
            if (outline) {
                s.Set(left + x, top + y, 0, 0, 0);
            } else if (d > inner) {
                s.Set(left + x, top + y, red[0], red[1], red[2]);
            }
        }
    }
}

Sheet MakeSheet(int width, int height) {
    Sheet s{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> grain(228, 255);
    for (auto& b : s.rgb) b = static_cast<std::uint8_t>(grain(rng));
    std::uniform_int_distribution<int> px(0, width - 1);
    std::uniform_int_distribution<int> py(0, height - 1);
    for (int i = 0; i < width * height / 2000; ++i) {
        const std::uint8_t speck[3] = {150, 150, 160};
        s.Set(px(rng), py(rng), speck[0], speck[1], speck[2]);
    }
    const std::uint8_t inks[4][3] = {{20, 20, 30}, {30, 40, 200}, {210, 30, 40}, {20, 160, 60}};
    std::uniform_real_distribution<double> turn(-0.35, 0.35);
    for (int stroke = 0; stroke < 160; ++stroke) {
        double x = px(rng);
        double y = py(rng);
        double heading = turn(rng) * 18;
        const auto* ink = inks[stroke % 4];
        for (int step = 0; step < 400; ++step) {
            Dot(s, x, y, 1.6, ink);
            heading += turn(rng);
            x += std::cos(heading) * 1.5;
            y += std::sin(heading) * 1.5;
        }
    }
    // The projected screen covers most of the board; rings 36 pixels across near its corners.
    const int side = 36;
    const int left = width / 10;
    const int right = width - width / 10 - side;
    const int top = height / 10;
    const int bottom = height - height / 10 - side;
    Ring(s, left, top, side, 6);
    Ring(s, right, top + 4, side, 6);
    Ring(s, right + 3, bottom, side, 6);
    Ring(s, left + 2, bottom - 3, side, 6);
    return s;
}

// What the application searches at high resolution: every 2 x 2 block averaged.
Sheet HalfSize(const Sheet& full) {
    Sheet half{full.width / 2, full.height / 2, {}};
    half.rgb.resize(static_cast<std::size_t>(half.width) * half.height * 3);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int dx, int dy) {
                    return full
                        .rgb[(static_cast<std::size_t>(2 * y + dy) * full.width + 2 * x + dx) * 3 +
                             c];
                };
                half.rgb[(static_cast<std::size_t>(y) * half.width + x) * 3 + c] =
                    static_cast<std::uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
        }
    }
    return half;
}

const Sheet& SheetOfSize(std::int64_t full) {
    static const Sheet fullSheet = MakeSheet(3000, 2000);
    static const Sheet halfSheet = HalfSize(fullSheet);
    return full ? fullSheet : halfSheet;
}

// Arguments: full size (1) or half size (0); marker colour index (1 red, 0 none designated).
void BM_Dmposition(benchmark::State& state) {
    const Sheet& sheet = SheetOfSize(state.range(0));
    const int colour = static_cast<int>(state.range(1));
    Dmposition position;
    for (auto _ : state) benchmark::DoNotOptimize(position.FindMarkers(sheet.View(), colour, {}));
    state.counters["found"] = position.Found() ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * sheet.width * sheet.height);
}
BENCHMARK(BM_Dmposition)
    ->ArgNames({"full", "colour"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

#if DESKMATE_BENCH_OPENCV
// Arguments as above, then 1 with the components' statistics, 0 labels only.
void BM_OpenCvPipeline(benchmark::State& state) {
    cv::setNumThreads(1);
    const Sheet& sheet = SheetOfSize(state.range(0));
    const bool red = state.range(1) == 1;
    const bool statistics = state.range(2) == 1;
    const cv::Mat image(sheet.height, sheet.width, CV_8UC3,
                        const_cast<std::uint8_t*>(sheet.rgb.data()));
    const cv::Mat alongRows = cv::getStructuringElement(cv::MORPH_RECT, {45, 1});
    const cv::Mat alongColumns = cv::getStructuringElement(cv::MORPH_RECT, {1, 45});
    int components = 0;
    for (auto _ : state) {
        // Fresh working images per search, as the marker search allocates its masks per search.
        cv::Mat mask, closedRows, closedColumns, labels, stats, centroids;
        if (red) {
            cv::inRange(image, cv::Scalar(193, 0, 0), cv::Scalar(255, 191, 191), mask);
        } else {
            cv::inRange(image, cv::Scalar(192, 192, 192), cv::Scalar(255, 255, 255), mask);
            cv::bitwise_not(mask, mask);
        }
        cv::morphologyEx(mask, closedRows, cv::MORPH_CLOSE, alongRows);
        cv::morphologyEx(mask, closedColumns, cv::MORPH_CLOSE, alongColumns);
        cv::bitwise_and(closedRows, closedColumns, mask);
        components =
            statistics ? cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S)
                       : cv::connectedComponents(mask, labels, 8, CV_32S);
        benchmark::DoNotOptimize(components);
    }
    state.counters["components"] = components;
    state.SetItemsProcessed(state.iterations() * sheet.width * sheet.height);
}
BENCHMARK(BM_OpenCvPipeline)
    ->ArgNames({"full", "colour", "stats"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
