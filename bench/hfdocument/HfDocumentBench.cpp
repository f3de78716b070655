// Saving and opening a header/footer file: how long the designer's Save and Edit take.

#include <benchmark/benchmark.h>

#include "HfTestItems.h"
#include "hfdesigner/HfdFile.h"

using namespace deskmate::hfdesigner;

namespace {

// A busy document: every kind of item plus a photo-like image at the largest size the designer
// accepts (640 x 480), shown across the header, which forces the many-colour reduction.
HfDocument BusyDocument() {
    HfDocument doc = test::EveryKindDocument();
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
    }
    doc.Insert(0, test::ImageItem(TParentType::ptyHeader, 0, 0, 750, 70, photo));
    return doc;
}

void BM_BuildHfdFile(benchmark::State& state) {
    HfDocument doc = BusyDocument();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildHfdFile(doc));
    }
}
BENCHMARK(BM_BuildHfdFile)->Unit(benchmark::kMillisecond);

void BM_ReadHfdItems(benchmark::State& state) {
    HfDocument doc = BusyDocument();
    const auto file = BuildHfdFile(doc);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    for (auto _ : state) {
        HfDocument opened(750);
        benchmark::DoNotOptimize(ReadHfdItems(opened, file));
    }
}
BENCHMARK(BM_ReadHfdItems)->Unit(benchmark::kMillisecond);

}  // namespace
