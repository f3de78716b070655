// After delivery, a 2000 x 3000 sheet (8-bit palette, as the data sources hand it over) on a
// T-30 with bands: the 24-bit copy, the band cuts, the near-white clean-up and the composition
// of the body and the bands into the whole as the image window builds its base. Floor: one plain
// copy of the 24-bit sheet's bytes. Target: at most 3x the floor.
// Half-size smoothing resample of the 24-bit sheet. Floor: OpenCV resize, INTER_AREA, one
// thread. Target: at most 1.0x the floor.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <memory>
#include <vector>

#include "PlainCopy.h"
#include "image/ScanReception.h"
#include "imaging/Compose.h"
#include "imaging/Resample.h"
#include "imaging/Rgb24.h"

#ifdef DESKMATE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 3000;
constexpr int kHeader = 150;
constexpr int kFooter = 150;

// A sheet with light background, dark strokes and a full palette.
QImage DeliveredSheet() {
    QImage sheet(kWidth, kHeight, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table << qRgb(i, (i * 3) & 255, 255 - (i / 2));
    sheet.setColorTable(table);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = sheet.scanLine(y);
        for (int x = 0; x < kWidth; ++x) row[x] = (x + y) % 97 == 0 ? 20 : 200 + (x * 7 + y) % 56;
    }
    return sheet;
}

void BM_AfterDelivery(benchmark::State& state) {
    const QImage sheet = DeliveredSheet();
    deskmate::image::ReceptionSettings settings;
    settings.t30 = true;
    settings.headerFooter = true;
    settings.headerHeight = kHeader;
    settings.footerHeight = kFooter;
    // One reception for the program's life, as the application keeps it.
    deskmate::image::ScanReception reception;
    reception.SetSettings(settings);
    for (auto _ : state) {
        // What the application does with one delivery: the after-scan handler, the display
        // image taken (and cleaned) before the rest of the sheet, the body laid into the whole
        // as the window's base, and the bands laid over it with white transparency.
        reception.AfterScan(sheet);
        const QImage shown = reception.PrepareDisplayImage(true);
        QImage composed = reception.Whole();
        const QImage header = reception.HeaderBand();
        const QImage footer = reception.FooterBand();
        reception.FreeImages();
        deskmate::imaging::PasteOpaque(composed, shown, QPoint(0, kHeader));
        deskmate::imaging::PasteWhiteTransparent(composed, header, QPoint(0, 0));
        deskmate::imaging::PasteWhiteTransparent(composed, footer, QPoint(0, kHeight - kFooter));
        benchmark::DoNotOptimize(composed.constBits());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 3);
}
BENCHMARK(BM_AfterDelivery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopyOfTheSheet(benchmark::State& state) {
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 3;
    std::vector<std::uint8_t> from(bytes, 0x7F);
    for (auto _ : state) {
        // A fresh target each time, as the processing allocates its image, and not zeroed first
        // (a zeroed vector would add a pass the processing does not make).
        std::unique_ptr<std::uint8_t[]> to(new std::uint8_t[bytes]);
        PlainCopy(from.data(), to.get(), bytes);
        benchmark::DoNotOptimize(to.get());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_PlainCopyOfTheSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The strictest floor: the copy into a target already in memory (no page to fault in), which
// no processing of a new sheet gets.
void BM_PlainCopyIntoAWarmTarget(benchmark::State& state) {
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 3;
    std::vector<std::uint8_t> from(bytes, 0x7F);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        PlainCopy(from.data(), to.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_PlainCopyIntoAWarmTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HalfSizeOurs(benchmark::State& state) {
    const QImage sheet = deskmate::imaging::ToRgb24(DeliveredSheet());
    for (auto _ : state) {
        QImage half = deskmate::imaging::HalfSizeSmooth(sheet);
        benchmark::DoNotOptimize(half.constBits());
    }
}
BENCHMARK(BM_HalfSizeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef DESKMATE_BENCH_OPENCV
void BM_HalfSizeOpenCvInterArea(benchmark::State& state) {
    cv::setNumThreads(1);
    const QImage sheet = deskmate::imaging::ToRgb24(DeliveredSheet());
    const cv::Mat source(kHeight, kWidth, CV_8UC3, const_cast<uchar*>(sheet.constBits()),
                         std::size_t(sheet.bytesPerLine()));
    for (auto _ : state) {
        cv::Mat half;
        cv::resize(source, half, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(half.data);
    }
}
BENCHMARK(BM_HalfSizeOpenCvInterArea)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
