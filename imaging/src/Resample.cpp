#include "imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "imaging/Rgb24.h"
#include "imaging/SimdLevel.h"

namespace deskmate::imaging {
namespace {

// The source pixels one target pixel is made of along one axis, and their weights (summing to 1).
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// Shrinking: the target pixel covers [i * scale, (i + 1) * scale) of the source; every source
// pixel counts by how much of it lies inside. Enlarging: bilinear between the two nearest
// source pixel centres.
std::vector<Tap> Taps(int from, int to) {
    std::vector<Tap> taps(static_cast<std::size_t>(to));
    const double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        Tap& tap = taps[std::size_t(i)];
        if (to < from) {
            const double start = i * scale;
            const double end = std::min((i + 1) * scale, double(from));
            tap.first = int(std::floor(start));
            for (int s = tap.first; s < end; ++s) {
                const double covered = std::min(end, s + 1.0) - std::max(start, double(s));
                tap.weights.push_back(float(covered / scale));
            }
        } else {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
            tap.first = std::min(int(centre), std::max(from - 2, 0));
            const float fraction = float(centre - tap.first);
            tap.weights = {1.0f - fraction};
            if (from > 1) tap.weights.push_back(fraction);
        }
    }
    return taps;
}

// One row of the half size from two source rows, `from` output pixels on: each byte the mean of
// the same byte in a 2 x 2 block, rounded half up. Portable form; returns nothing, does all.
void HalveRowPlain(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, int from,
                   int width) {
    for (int x = from; x < width; ++x) {
        const std::uint8_t* t = top + 6 * x;
        const std::uint8_t* b = bottom + 6 * x;
        for (int c = 0; c < 3; ++c) {
            out[3 * x + c] = std::uint8_t((t[c] + t[c + 3] + b[c] + b[c + 3] + 2) >> 2);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Two source rows are two streams a stride apart; fetching ahead of the loop keeps both coming
// (without it the loop waits on memory and trails OpenCV's).
constexpr int kPrefetchAhead = 1024;

// The same with SSSE3, four output pixels (24 source bytes a row) a step. The two pixels of a
// pair sit three bytes apart; one byte shuffle puts each channel's pair side by side so that a
// multiply-add with ones sums the pair into 16 bits. Two loads twelve bytes apart cover the four
// pairs; the last step stops where a load or the 16-byte store would pass the row's end, and the
// plain loop does the rest.
// Two output pixels from 12 bytes of each row, as six 16-bit lanes (the other two unused).
__attribute__((target("ssse3"))) inline __m128i HalvedPairsSsse3(const std::uint8_t* top,
                                                                 const std::uint8_t* bottom) {
    const __m128i pairs = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i rowT = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i rowB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(rowT, pairs), ones),
                                      _mm_maddubs_epi16(_mm_shuffle_epi8(rowB, pairs), ones));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

__attribute__((target("ssse3"))) int HalveRowSsse3(const std::uint8_t* top,
                                                   const std::uint8_t* bottom, std::uint8_t* out,
                                                   int width) {
    const __m128i compact = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    int x = 0;
    // Source reads reach 28 bytes past 6x, the store 16 bytes past 3x.
    for (; 6 * x + 28 <= 6 * width && 3 * x + 16 <= 3 * width; x += 4) {
        const std::uint8_t* t = top + 6 * x;
        const std::uint8_t* b = bottom + 6 * x;
        _mm_prefetch(reinterpret_cast<const char*>(t + kPrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + kPrefetchAhead), _MM_HINT_T0);
        const __m128i packed =
            _mm_packus_epi16(HalvedPairsSsse3(t, b), HalvedPairsSsse3(t + 12, b + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x),
                         _mm_shuffle_epi8(packed, compact));
    }
    return x;
}

// The same two lanes wide: the low lane does output pixels x..x+3, the high lane x+4..x+7.
__attribute__((target("avx2"))) inline __m256i Load2(const std::uint8_t* low) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 24)), 1);
}

__attribute__((target("avx2"))) inline __m256i HalvedPairsAvx2(const std::uint8_t* top,
                                                               const std::uint8_t* bottom) {
    const __m256i pairs = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0,
                                           3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i sum =
        _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(Load2(top), pairs), ones),
                         _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load2(bottom), pairs), ones));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
}

__attribute__((target("avx2"))) int HalveRowAvx2(const std::uint8_t* top,
                                                 const std::uint8_t* bottom, std::uint8_t* out,
                                                 int width) {
    const __m256i compact =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5,
                         8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    int x = 0;
    // Source reads reach 52 bytes past 6x, the second store 28 bytes past 3x.
    for (; 6 * x + 52 <= 6 * width && 3 * x + 28 <= 3 * width; x += 8) {
        const std::uint8_t* t = top + 6 * x;
        const std::uint8_t* b = bottom + 6 * x;
        _mm_prefetch(reinterpret_cast<const char*>(t + kPrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + kPrefetchAhead), _MM_HINT_T0);
        const __m256i packed = _mm256_shuffle_epi8(
            _mm256_packus_epi16(HalvedPairsAvx2(t, b), HalvedPairsAvx2(t + 12, b + 12)), compact);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 12),
                         _mm256_extracti128_si256(packed, 1));
    }
    return x;
}

#endif

QImage HalveBoxes(const QImage& source) {
    const QSize half = HalfSize(source.size());
    QImage target(half, QImage::Format_RGB888);
    if (target.isNull()) return target;
    [[maybe_unused]] const SimdLevel level = Simd();
    for (int y = 0; y < half.height(); ++y) {
        const std::uint8_t* top = source.constScanLine(2 * y);
        const std::uint8_t* bottom = source.constScanLine(2 * y + 1);
        std::uint8_t* out = target.scanLine(y);
        int done = 0;
#if defined(__x86_64__) || defined(__i386__)
        switch (level) {
            case SimdLevel::Avx2:
                done = HalveRowAvx2(top, bottom, out, half.width());
                break;
            case SimdLevel::Ssse3:
                done = HalveRowSsse3(top, bottom, out, half.width());
                break;
            case SimdLevel::Portable:
                break;
        }
#endif
        HalveRowPlain(top, bottom, out, done, half.width());
    }
    return target;
}

}  // namespace

QSize HalfSize(QSize size) {
    return QSize(size.width() / 2, size.height() / 2);
}

QImage ResampleSmooth(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty()) return {};
    const QImage source = image.format() == QImage::Format_RGB888
                              ? image
                              : image.convertToFormat(QImage::Format_RGB888);
    if (size == source.size()) return source.copy();
    if (size == HalfSize(source.size())) return HalveBoxes(source);

    const std::vector<Tap> columns = Taps(source.width(), size.width());
    const std::vector<Tap> rows = Taps(source.height(), size.height());
    QImage target(size, QImage::Format_RGB888);
    const int sourceBytes = source.width() * 3;
    std::vector<float> line(static_cast<std::size_t>(sourceBytes));
    for (int y = 0; y < size.height(); ++y) {
        // Vertical pass into one float line, then the horizontal pass out of it.
        std::fill(line.begin(), line.end(), 0.0f);
        const Tap& row = rows[std::size_t(y)];
        for (std::size_t k = 0; k < row.weights.size(); ++k) {
            const std::uint8_t* in = source.constScanLine(row.first + int(k));
            const float w = row.weights[k];
            for (int i = 0; i < sourceBytes; ++i) line[std::size_t(i)] += w * in[i];
        }
        std::uint8_t* out = target.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const Tap& column = columns[std::size_t(x)];
            float sum[3] = {0, 0, 0};
            for (std::size_t k = 0; k < column.weights.size(); ++k) {
                const float* px = &line[std::size_t(column.first + int(k)) * 3];
                const float w = column.weights[k];
                sum[0] += w * px[0];
                sum[1] += w * px[1];
                sum[2] += w * px[2];
            }
            for (int b = 0; b < 3; ++b) {
                out[3 * x + b] = std::uint8_t(std::clamp(std::lround(sum[b]), 0L, 255L));
            }
        }
    }
    return target;
}

QImage HalfSizeSmooth(const QImage& image) {
    if (image.isNull()) return {};
    return ResampleSmooth(image, HalfSize(image.size()));
}

}  // namespace deskmate::imaging
