#include "CanvasShrinker.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "imaging/SimdLevel.h"

namespace deskmate::imaging {
namespace {

// Canvas rows are mixed with weights summing to 128 and columns with weights summing to 256:
// a mixed channel stays below 2^15, so the vector loop can treat it as a signed 16-bit lane.
constexpr int kRowTotal = 128;
constexpr int kColumnTotal = 256;
constexpr int kShift = 15;  // log2(kRowTotal * kColumnTotal)

// The rows a target row covers, mixed byte by byte into 16 bits (the unused byte too, which
// keeps the loop free of any gather). The same body serves the portable and the AVX2 build.
[[gnu::always_inline]] inline void MixRowsBody(const std::uint32_t* const* rows,
                                               const std::uint16_t* weights, int count,
                                               std::uint16_t* mixed, int bytes) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(rows[0]);
    const std::uint16_t wa = weights[0];
    if (count == 1) {
        for (int i = 0; i < bytes; ++i) mixed[i] = std::uint16_t(a[i] * wa);
        return;
    }
    const auto* b = reinterpret_cast<const std::uint8_t*>(rows[1]);
    const std::uint16_t wb = weights[1];
    for (int i = 0; i < bytes; ++i) mixed[i] = std::uint16_t(a[i] * wa + b[i] * wb);
    for (int t = 2; t < count; ++t) {
        const auto* c = reinterpret_cast<const std::uint8_t*>(rows[t]);
        const std::uint16_t wc = weights[t];
        for (int i = 0; i < bytes; ++i) mixed[i] = std::uint16_t(mixed[i] + c[i] * wc);
    }
}

void MixRowsPortable(const std::uint32_t* const* rows, const std::uint16_t* weights, int count,
                     std::uint16_t* mixed, int bytes) {
    MixRowsBody(rows, weights, count, mixed, bytes);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void MixRowsAvx2(const std::uint32_t* const* rows,
                                                 const std::uint16_t* weights, int count,
                                                 std::uint16_t* mixed, int bytes) {
    MixRowsBody(rows, weights, count, mixed, bytes);
}

// One target pixel's four taps: 32 bytes of the mixed row (four pixels of four 16-bit channels)
// with the channels of taps 0 and 1 side by side in the low lane and of taps 2 and 3 in the
// high lane, so that one multiply-add weighs each pair. Gives R, G, B, X of each pair as 32 bits.
__attribute__((target("avx2"))) inline __m256i PairSums(const std::uint16_t* mixed, int first,
                                                        const std::int16_t* paired) {
    const __m256i pairUp = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0,
                                            1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i taps =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + std::ptrdiff_t(first) * 4));
    return _mm256_madd_epi16(_mm256_shuffle_epi8(taps, pairUp),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(paired)));
}

// Two target pixels' sums: the low lane the first's R, G, B, X, the high lane the second's.
__attribute__((target("avx2"))) inline __m256i TwoPixels(__m256i first, __m256i second) {
    return _mm256_add_epi32(_mm256_permute2x128_si256(first, second, 0x20),
                            _mm256_permute2x128_si256(first, second, 0x31));
}

// Four target pixels a step; returns how many pixels it did (a multiple of four, stopping where
// the 16-byte store would pass the row's end).
__attribute__((target("avx2"))) int MixColumnsAvx2(const std::uint16_t* mixed, const int* first,
                                                   const std::int16_t* paired, std::uint8_t* out,
                                                   int width) {
    const __m256i half = _mm256_set1_epi32(1 << (kShift - 1));
    const __m128i rgb = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= width && 3 * x + 16 <= 3 * width; x += 4) {
        const std::int16_t* w = paired + std::ptrdiff_t(x) * 16;
        const __m256i ab =
            TwoPixels(PairSums(mixed, first[x], w), PairSums(mixed, first[x + 1], w + 16));
        const __m256i cd =
            TwoPixels(PairSums(mixed, first[x + 2], w + 32), PairSums(mixed, first[x + 3], w + 48));
        const __m256i packed =
            _mm256_packs_epi32(_mm256_srli_epi32(_mm256_add_epi32(ab, half), kShift),
                               _mm256_srli_epi32(_mm256_add_epi32(cd, half), kShift));
        // packs interleaves the lanes: A C | B D; put them back in order A B C D.
        const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(ordered), _mm256_extracti128_si256(ordered, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(bytes, rgb));
    }
    return x;
}
#endif

}  // namespace

bool CanvasShrinker::Covers(QSize from, QSize to) {
    return !to.isEmpty() && from.width() >= to.width() && from.height() >= to.height() &&
           from.width() < to.width() * (kMaxTaps - 1) &&
           from.height() < to.height() * (kMaxTaps - 1);
}

// Target pixel i covers [i * scale, (i + 1) * scale) of the source; each source pixel weighs by
// how much of it lies inside, rounded to fixed point, what rounding left over or took given to
// (or taken from) the largest tap.
CanvasShrinker::Taps CanvasShrinker::TapsFor(int from, int to, int total) {
    Taps taps;
    taps.first.resize(std::size_t(to));
    taps.count.resize(std::size_t(to));
    taps.weights.assign(std::size_t(to) * kMaxTaps, 0);
    const double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        const double start = i * scale;
        const double end = std::min((i + 1) * scale, double(from));
        const int first = int(start);
        int n = 0;
        int given = 0;
        int largest = 0;
        std::uint16_t* w = &taps.weights[std::size_t(i) * kMaxTaps];
        for (int s = first; s < end && n < kMaxTaps; ++s, ++n) {
            const double covered = std::min(end, s + 1.0) - std::max(start, double(s));
            w[n] = std::uint16_t(std::lround(covered / scale * total));
            given += w[n];
            if (w[n] > w[largest]) largest = n;
        }
        w[largest] = std::uint16_t(w[largest] + (total - given));
        taps.first[std::size_t(i)] = first;
        taps.count[std::size_t(i)] = n;
        taps.widest = std::max(taps.widest, n);
    }
    return taps;
}

CanvasShrinker::CanvasShrinker(QSize from, QSize to)
    : m_from(from),
      m_to(to),
      m_rows(TapsFor(from.height(), to.height(), kRowTotal)),
      m_columns(TapsFor(from.width(), to.width(), kColumnTotal)),
      m_mixed(std::size_t(from.width() + kMaxTaps) * 4, 0) {
#if defined(__x86_64__) || defined(__i386__)
    m_vector = Simd() == SimdLevel::Avx2 && m_columns.widest <= 4;
#endif
    if (!m_vector) return;
    m_pairedWeights.resize(std::size_t(to.width()) * 16);
    for (int x = 0; x < to.width(); ++x) {
        const std::uint16_t* w = &m_columns.weights[std::size_t(x) * kMaxTaps];
        std::int16_t* p = &m_pairedWeights[std::size_t(x) * 16];
        for (int c = 0; c < 4; ++c) {
            p[2 * c] = std::int16_t(w[0]);
            p[2 * c + 1] = std::int16_t(w[1]);
            p[8 + 2 * c] = std::int16_t(w[2]);
            p[8 + 2 * c + 1] = std::int16_t(w[3]);
        }
    }
}

// One target row from the mixed row, `Taps` weights a pixel (unused ones 0, reading the zero
// pixels after the row at the end): a fixed count lets the compiler unroll.
template <int Taps>
void MixColumnsFixed(const std::uint16_t* mixed, const int* first, const std::uint16_t* weights,
                     int taps, std::uint8_t* out, int from, int width) {
    for (int x = from; x < width; ++x) {
        const std::uint16_t* w = weights + std::ptrdiff_t(x) * taps;
        const std::uint16_t* p = mixed + std::ptrdiff_t(first[x]) * 4;
        std::uint32_t r = 1u << (kShift - 1), g = r, b = r;
        for (int t = 0; t < Taps; ++t) {
            r += std::uint32_t(p[4 * t]) * w[t];
            g += std::uint32_t(p[4 * t + 1]) * w[t];
            b += std::uint32_t(p[4 * t + 2]) * w[t];
        }
        out[3 * x] = std::uint8_t(r >> kShift);
        out[3 * x + 1] = std::uint8_t(g >> kShift);
        out[3 * x + 2] = std::uint8_t(b >> kShift);
    }
}

void CanvasShrinker::MixColumnsPortable(std::uint8_t* out, int from) const {
    const std::uint16_t* mixed = m_mixed.data();
    const int* first = m_columns.first.data();
    const std::uint16_t* w = m_columns.weights.data();
    switch (m_columns.widest) {
        case 1:
        case 2:
            return MixColumnsFixed<2>(mixed, first, w, kMaxTaps, out, from, m_to.width());
        case 3:
            return MixColumnsFixed<3>(mixed, first, w, kMaxTaps, out, from, m_to.width());
        case 4:
            return MixColumnsFixed<4>(mixed, first, w, kMaxTaps, out, from, m_to.width());
        default:
            return MixColumnsFixed<kMaxTaps>(mixed, first, w, kMaxTaps, out, from, m_to.width());
    }
}

void CanvasShrinker::ShrinkRow(int y, const std::uint32_t* const* rows, std::uint8_t* out) {
    const int first = FirstRow(y);
    const std::uint16_t* w = &m_rows.weights[std::size_t(y) * kMaxTaps];
    const int count = m_rows.count[std::size_t(y)];
    const int bytes = m_from.width() * 4;
    int done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (m_vector) {
        MixRowsAvx2(rows + first, w, count, m_mixed.data(), bytes);
        done = MixColumnsAvx2(m_mixed.data(), m_columns.first.data(), m_pairedWeights.data(), out,
                              m_to.width());
    } else {
        MixRowsPortable(rows + first, w, count, m_mixed.data(), bytes);
    }
#else
    MixRowsPortable(rows + first, w, count, m_mixed.data(), bytes);
#endif
    MixColumnsPortable(out, done);
}

}  // namespace deskmate::imaging
