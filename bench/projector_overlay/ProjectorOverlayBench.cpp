// The projector overlay after a scan: the captured 1920 x 1080 screen warped into a keystoned
// quadrilateral about 2000 x 1500 on the sheet, and the 3 x 3 filter over a 2000 x 1500 layer.
// Ours and OpenCV (one thread) on the same pictures in the same run.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <random>

#include "imaging/Filter3x3.h"
#include "imaging/SimdLevel.h"
#include "imaging/Warp.h"

#if DESKMATE_BENCH_OPENCV
#include "OpenCvFloors.h"
#endif

namespace {

using deskmate::imaging::Quad;

// A desktop-like capture: flat panels, gradients and text-like noise.
QImage Capture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool text = (y / 24) % 3 == 1 && (rng() & 7) == 0;
            row[3 * x] = text ? 20 : std::uint8_t(x * 255 / w);
            row[3 * x + 1] = text ? 20 : std::uint8_t(y * 255 / h);
            row[3 * x + 2] = text ? 20 : 200;
        }
    }
    return image;
}

// Where a slightly tilted projector puts the screen on the sheet (relative to the quad's origin).
const Quad kKeystone{QPoint(0, 12), QPoint(2000, 0), QPoint(1985, 1500), QPoint(18, 1490)};

using deskmate::imaging::SimdLevel;

// The warp and the filter on `threads` threads with the vector loops held at `level`.
void Warp(benchmark::State& state, int threads, SimdLevel level) {
    const QImage capture = Capture(1920, 1080);
    deskmate::imaging::CapSimd(level);
    for (auto _ : state) {
        QImage warped = deskmate::imaging::WarpIntoQuad(capture, kKeystone, {}, threads);
        benchmark::DoNotOptimize(warped.constBits());
    }
    deskmate::imaging::CapSimd(SimdLevel::Avx2);
}

void Filter(benchmark::State& state, int threads, SimdLevel level) {
    const QImage layer = Capture(2000, 1500);
    const deskmate::imaging::Kernel3x3 box;
    deskmate::imaging::CapSimd(level);
    for (auto _ : state) {
        QImage filtered = deskmate::imaging::Filter3x3(layer, box, threads);
        benchmark::DoNotOptimize(filtered.constBits());
    }
    deskmate::imaging::CapSimd(SimdLevel::Avx2);
}

// The product's way: one thread, the best vector level the processor has.
void BM_OverlayWarp(benchmark::State& state) {
    Warp(state, 1, SimdLevel::Avx2);
}
BENCHMARK(BM_OverlayWarp)->Unit(benchmark::kMillisecond);

void BM_OverlayFilter(benchmark::State& state) {
    Filter(state, 1, SimdLevel::Avx2);
}
BENCHMARK(BM_OverlayFilter)->Unit(benchmark::kMillisecond);

// What a second core gives: a helper thread making the lower half of the target rows (warp and
// filter alike). Wall time, beside the one-thread wall time.
void BM_OverlayWarpTwoThreads(benchmark::State& state) {
    Warp(state, 2, SimdLevel::Avx2);
}
BENCHMARK(BM_OverlayWarpTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverlayFilterTwoThreads(benchmark::State& state) {
    Filter(state, 2, SimdLevel::Avx2);
}
BENCHMARK(BM_OverlayFilterTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// A processor without AVX2: the portable loops.
void BM_OverlayWarpPortable(benchmark::State& state) {
    Warp(state, 1, SimdLevel::Portable);
}
BENCHMARK(BM_OverlayWarpPortable)->Unit(benchmark::kMillisecond);

void BM_OverlayFilterPortable(benchmark::State& state) {
    Filter(state, 1, SimdLevel::Portable);
}
BENCHMARK(BM_OverlayFilterPortable)->Unit(benchmark::kMillisecond);

#if DESKMATE_BENCH_OPENCV
floors::Rgb Plain(const QImage& image) {
    floors::Rgb rgb{image.width(), image.height(), {}};
    rgb.bytes.resize(std::size_t(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), image.width() * 3,
                    rgb.bytes.begin() + std::ptrdiff_t(y) * image.width() * 3);
    return rgb;
}

void BM_OpenCvWarpPerspective(benchmark::State& state) {
    const floors::Rgb capture = Plain(Capture(1920, 1080));
    floors::Rgb target{2000, 1500, std::vector<std::uint8_t>(2000u * 1500u * 3u)};
    std::array<float, 8> quad{};
    for (std::size_t i = 0; i < 4; ++i) {
        quad[2 * i] = float(kKeystone[i].x());
        quad[2 * i + 1] = float(kKeystone[i].y());
    }
    for (auto _ : state) {
        floors::WarpPerspective(capture, quad, target);
        benchmark::DoNotOptimize(target.bytes.data());
    }
}
BENCHMARK(BM_OpenCvWarpPerspective)->Unit(benchmark::kMillisecond);

void BM_OpenCvFilter2D(benchmark::State& state) {
    const floors::Rgb layer = Plain(Capture(2000, 1500));
    floors::Rgb target{2000, 1500, std::vector<std::uint8_t>(2000u * 1500u * 3u)};
    for (auto _ : state) {
        floors::Filter2D(layer, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, target);
        benchmark::DoNotOptimize(target.bytes.data());
    }
}
BENCHMARK(BM_OpenCvFilter2D)->Unit(benchmark::kMillisecond);

void BM_OpenCvBlur(benchmark::State& state) {
    const floors::Rgb layer = Plain(Capture(2000, 1500));
    floors::Rgb target{2000, 1500, std::vector<std::uint8_t>(2000u * 1500u * 3u)};
    for (auto _ : state) {
        floors::Blur(layer, target);
        benchmark::DoNotOptimize(target.bytes.data());
    }
}
BENCHMARK(BM_OpenCvBlur)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
