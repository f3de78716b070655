// Saving a 3000 x 2000 sheet as JPEG, PNG and PDF through the image window's writers, beside the
// bare libraries writing the same pixels with the same settings, in the same run. Two sheets: a
// noisy one (the worst case for every encoder) and a cleaned whiteboard (white with strokes, what
// the T-30's clean-up leaves).
//
//   BM_OurSave/<format>/<noisy>     format 0 JPEG, 1 PNG, 2 PDF; noisy 1, cleaned 0
//   BM_BareLibrary/<format>/<noisy>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstring>
#include <vector>

#include "BareWriters.h"
#include "imaging/ImageFile.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

QImage MakeSheet(bool noisy) {
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    unsigned seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            uchar* p = row + x * 3;
            if (noisy) {
                for (int c = 0; c < 3; ++c) {
                    seed = seed * 1103515245u + 12345u;
                    p[c] = static_cast<uchar>(seed >> 16);
                }
            } else {
                const bool ink = ((x / 3 + y / 40) % 53 == 0) || ((y / 3 + x / 60) % 71 == 0);
                p[0] = ink ? 20 : 255;
                p[1] = ink ? 40 : 255;
                p[2] = ink ? 160 : 255;
            }
        }
    }
    return image;
}

const QImage& Sheet(bool noisy) {
    static const QImage kNoisy = MakeSheet(true);
    static const QImage kCleaned = MakeSheet(false);
    return noisy ? kNoisy : kCleaned;
}

std::string OutPath(int format) {
    static const char* const kExtensions[] = {".jpg", ".png", ".pdf"};
    return (QDir::tempPath() + QStringLiteral("/deskmate-save-bench-%1").arg(getpid()))
               .toStdString() +
           kExtensions[format];
}

void BM_OurSave(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    const QImage& sheet = Sheet(state.range(1) != 0);
    const QString path = QString::fromStdString(OutPath(format));
    for (auto _ : state) {
        const auto result = deskmate::imaging::WriteImageFile(
            path, static_cast<deskmate::imaging::ImageFileFormat>(format), sheet);
        if (result != deskmate::imaging::WriteResult::Written) state.SkipWithError("write failed");
    }
    QFile::remove(path);
}

void BM_BareLibrary(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    const QImage& sheet = Sheet(state.range(1) != 0);
    const std::string path = OutPath(format);
    // libharu takes packed rows; the copy is ours to make before it, so it stays outside.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(packed.data() + static_cast<std::size_t>(y) * kWidth * 3,
                    sheet.constScanLine(y), kWidth * 3);
    }
    for (auto _ : state) {
        bool ok = false;
        switch (format) {
            case 0:
                ok = bench::BareJpeg(sheet.constBits(), kWidth, kHeight,
                                     static_cast<int>(sheet.bytesPerLine()), path.c_str());
                break;
            case 1:
                ok = bench::BarePng(sheet.constBits(), kWidth, kHeight,
                                    static_cast<int>(sheet.bytesPerLine()), path.c_str());
                break;
            default:
                ok = bench::BarePdf(packed.data(), kWidth, kHeight, path.c_str());
                break;
        }
        if (!ok) state.SkipWithError("write failed");
    }
    std::remove(path.c_str());
}

// Ours and the floor side by side per format and sheet, so both see the same machine load.
#define DESKMATE_SAVE_PAIR(format, noisy)                                        \
    BENCHMARK(BM_OurSave)->Args({format, noisy})->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_BareLibrary)->Args({format, noisy})->Unit(benchmark::kMillisecond)

DESKMATE_SAVE_PAIR(0, 1);
DESKMATE_SAVE_PAIR(0, 0);
DESKMATE_SAVE_PAIR(1, 1);
DESKMATE_SAVE_PAIR(1, 0);
DESKMATE_SAVE_PAIR(2, 1);
DESKMATE_SAVE_PAIR(2, 0);

}  // namespace
