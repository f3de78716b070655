/*
 * Implements the passes on 0/1 masks. Classification compiles one loop per colour and channel
 * order, and the row passes hop between runs with memchr. The column passes keep one counter byte
 * per column: the gap since the last 1, or the length of the current run. They step sixteen
 * columns at a time and do one-by-one work only in the lanes that must fill or clear rows above.
 * The whole-mask forms just loop the kernels over rows.
 */
#include "projector/MarkerMask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace deskmate::projector {

namespace {

// Sixteen mask bytes at a time. The column passes advance a whole row per step; the rare lanes
// that need work above the current row are then handled one by one.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr int kLanes = 16;

// Loading and storing through memcpy lets mask rows and column state have any alignment.
Lanes Load(const std::uint8_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(std::uint8_t* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

// One bit per lane that is not zero, lane 0 lowest: the lanes needing work are then visited
// directly instead of testing all sixteen.
std::uint32_t LaneBits(Lanes v) {
#if defined(__SSE2__)
    // movemask yields one bit per zero lane in the low 16 bits; the XOR turns that into one bit
    // per non-zero lane.
    __m128i bytes;
    std::memcpy(&bytes, &v, sizeof bytes);
    const auto zeros =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    return zeros ^ 0xFFFFu;
#else
    std::uint32_t bits = 0;
    for (int i = 0; i < kLanes; ++i) bits |= static_cast<std::uint32_t>(v[i] != 0) << i;
    return bits;
#endif
}

Lanes Splat(std::uint8_t value) {
    return Lanes{} + value;
}

// Counts up to 255 and stays there.
Lanes SaturatingIncrement(Lanes v) {
    // A true lane comparison is all ones (-1), so subtracting it adds 1 below 255 and leaves 255
    // unchanged.
    return v - reinterpret_cast<Lanes>(v != Splat(255));
}

template <typename Byte>
Byte* FindByte(Byte* from, Byte* end, int value) {
    // Returns null for an empty or inverted range, so memchr never receives a negative length.
    if (from >= end) return nullptr;
    return static_cast<Byte*>(std::memchr(from, value, end - from));
}

template <int kColour>
inline std::uint8_t Classify(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The strict comparisons mean a channel at exactly 192 is neither lit nor dark. So (200, 192,
    // 100) is not red, but it still counts when no colour is designated, because blue is below
    // 192.
    constexpr std::uint8_t t = kMarkerThreshold;
    if constexpr (kColour == kMarkerRed) return (r > t) & (g < t) & (b < t);
    if constexpr (kColour == kMarkerGreen) return (r < t) & (g > t) & (b < t);
    if constexpr (kColour == kMarkerBlue) return (r < t) & (g < t) & (b > t);
    if constexpr (kColour == kMarkerBlack) return (r < t) & (g < t) & (b < t);
    if constexpr (kColour == kMarkerAnyColour) return !((r >= t) & (g >= t) & (b >= t));
}

// kRed and kBlue are the byte offsets of red and blue within a pixel; green is always at offset 1.
template <int kColour, int kRed, int kBlue>
inline __attribute__((always_inline)) void ClassifyRow(const std::uint8_t* __restrict p,
                                                       std::uint8_t* __restrict m, int width) {
    for (int x = 0; x < width; ++x) {
        m[x] = Classify<kColour>(p[x * 3 + kRed], p[x * 3 + 1], p[x * 3 + kBlue]);
    }
}

template <int kColour>
inline __attribute__((always_inline)) void ClassifyRowInOrder(const std::uint8_t* p,
                                                              std::uint8_t* m, int width,
                                                              bool bgr) {
    if (bgr) {
        ClassifyRow<kColour, 2, 0>(p, m, width);
    } else {
        ClassifyRow<kColour, 0, 2>(p, m, width);
    }
}

// Classification reads three bytes per pixel and is the widest pass of the search; where the CPU
// has AVX2 the compiler's vectorised copy runs several times faster than the portable one, and
// with AVX-512's byte permutes it takes the pixels apart in fewer steps still. The column
// passes, which visit every row, take the same forms.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DESKMATE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define DESKMATE_VECTOR_CLONES
#endif

// Switching once per row gives each colour its own loop. Any value other than 1 to 4 takes the
// any-colour test.
DESKMATE_VECTOR_CLONES
void ClassifyRowAnyOrder(const std::uint8_t* p, bool bgr, int markerColour, std::uint8_t* m,
                         int width) {
    switch (markerColour) {
        case kMarkerRed:
            return ClassifyRowInOrder<kMarkerRed>(p, m, width, bgr);
        case kMarkerGreen:
            return ClassifyRowInOrder<kMarkerGreen>(p, m, width, bgr);
        case kMarkerBlue:
            return ClassifyRowInOrder<kMarkerBlue>(p, m, width, bgr);
        case kMarkerBlack:
            return ClassifyRowInOrder<kMarkerBlack>(p, m, width, bgr);
        default:
            return ClassifyRowInOrder<kMarkerAnyColour>(p, m, width, bgr);
    }
}

void FillColumnUp(MaskView mask, int x, int y, int count) {
    for (int k = 1; k <= count; ++k) mask.Row(y - k)[x] = 1;
}

// Clears the contiguous 1s above row y until a 0 or the top. A run whose count saturated at 255 is
// therefore still cleared whole.
void ClearColumnUp(MaskView mask, int x, int y) {
    for (int row = y - 1; row >= 0 && mask.Row(row)[x] == 1; --row) mask.Row(row)[x] = 0;
}

}  // namespace

bool IsMarkerPixel(int markerColour, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::uint8_t pixel[3] = {red, green, blue};
    std::uint8_t marker = 0;
    // Runs the pixel as a one-pixel RGB row, so it gets exactly the same test as whole rows.
    ClassifyRowAnyOrder(pixel, false, markerColour, &marker, 1);
    return marker != 0;
}

void ClassifyMarkerRow(const std::uint8_t* pixels, ChannelOrder order, int markerColour,
                       std::uint8_t* maskRow, int width) {
    ClassifyRowAnyOrder(pixels, order == ChannelOrder::Bgr, markerColour, maskRow, width);
}

void CloseGapsInRow(std::uint8_t* row, int width, int limit) {
    if (width < 2) return;
    // The last column is excluded from every search, and 0s before the first 1 are never filled.
    // With limit 45, 1s at columns 10 and 41 enclose 30 zeros, which get filled.
    std::uint8_t* const end = row + width - 1;
    std::uint8_t* one = FindByte(row, end, 1);
    while (one) {
        std::uint8_t* gap = FindByte(one, end, 0);
        if (!gap) break;
        one = FindByte(gap, end, 1);
        if (!one) break;
        if (one - gap <= limit) std::memset(gap, 1, one - gap);
    }
}

DESKMATE_VECTOR_CLONES
void CloseColumnGapsAtRow(MaskView mask, int y, std::uint8_t* gaps, int limit) {
    // Each column's state is 255 until a 1 is seen, 0 on a 1, then the count of 0s since, held at
    // 255. Clamping the limit to 254 keeps 255 out of every fillable range.
    limit = std::clamp(limit, 0, 254);
    std::uint8_t* row = mask.Row(y);
    const Lanes limitLanes = Splat(static_cast<std::uint8_t>(limit));
    int x = 0;
    for (; x + kLanes <= mask.width; x += kLanes) {
        const Lanes m = Load(row + x);
        const Lanes g = Load(gaps + x);
        const Lanes set = reinterpret_cast<Lanes>(m != 0);
        // g - 1 < limit: a gap of 1 to `limit` rows; 0 (no gap) and 255 wrap out of range.
        const Lanes fill = set & reinterpret_cast<Lanes>(static_cast<Lanes>(g - 1) < limitLanes);
        // Only lanes with a 1 below a short gap do scalar work. With g 3, rows y - 1 to y - 3
        // become 1.
        for (std::uint32_t lanes = LaneBits(fill); lanes != 0; lanes &= lanes - 1) {
            const int i = __builtin_ctz(lanes);
            FillColumnUp(mask, x + i, y, g[i]);
        }
        // A 1 resets the count to 0, and a 0 adds one, saturating at 255.
        Store(gaps + x, ~set & SaturatingIncrement(g));
    }
    for (; x < mask.width; ++x) {
        const int g = gaps[x];
        if (row[x]) {
            if (g >= 1 && g <= limit) FillColumnUp(mask, x, y, g);
            gaps[x] = 0;
        } else if (g != kNoOneAbove) {
            gaps[x] = static_cast<std::uint8_t>(g + 1);
        }
    }
}

bool ClearFromFirstMismatchInRow(std::uint8_t* a, const std::uint8_t* b, int width, bool carry) {
    std::uint8_t* const end = a + width;
    std::uint8_t* start = a;
    // A clearing carried over wipes the row's leading 1s. A row of all 1s is cleared whole and
    // passes the carry on.
    if (carry) {
        while (start < end && *start) *start++ = 0;
        if (start == end) return true;
    }
    start = FindByte(start, end, 1);
    while (start) {
        std::uint8_t* stop = FindByte(start, end, 0);
        if (!stop) stop = end;
        const std::uint8_t* bStart = b + (start - a);
        // A run is cleared from the first column where b is 0 to the run's end. A run over 5 to 14
        // with b 0 at 9 keeps 5 to 8. A cleared run that reaches the end carries into the next
        // row.
        if (const std::uint8_t* miss = FindByte(bStart, bStart + (stop - start), 0)) {
            std::uint8_t* clearFrom = start + (miss - bStart);
            std::memset(clearFrom, 0, stop - clearFrom);
            if (stop == end) return true;
        }
        start = FindByte(stop, end, 1);
    }
    return false;
}

void DropRunsInRow(std::uint8_t* row, int width, int minLength, int maxLength) {
    std::uint8_t* const end = row + width;
    std::uint8_t* start = FindByte(row, end, 1);
    while (start) {
        std::uint8_t* stop = FindByte(start, end, 0);
        if (!stop) break;  // reaches the last column
        const auto length = stop - start;
        // With limits 10 to 40, runs of 9 and 41 are cleared, while runs of 10 and 40 are kept.
        if (length < minLength || length > maxLength) std::memset(start, 0, length);
        start = FindByte(stop, end, 1);
    }
}

DESKMATE_VECTOR_CLONES
void DropColumnRunsAtRow(MaskView mask, int y, std::uint8_t* runs, int minLength, int maxLength) {
    // Counts saturate at 255, so with the maximum clamped to 254 a saturated run always counts as
    // too long.
    maxLength = std::clamp(maxLength, 0, 254);
    std::uint8_t* row = mask.Row(y);
    const Lanes minLanes = Splat(static_cast<std::uint8_t>(std::clamp(minLength, 0, 255)));
    const Lanes maxLanes = Splat(static_cast<std::uint8_t>(maxLength));
    int x = 0;
    for (; x + kLanes <= mask.width; x += kLanes) {
        const Lanes m = Load(row + x);
        const Lanes n = Load(runs + x);
        const Lanes set = reinterpret_cast<Lanes>(m != 0);
        // A run ends where row y is 0 and the count is non-zero; the count is its length, compared
        // unsigned.
        const Lanes ending = ~set & reinterpret_cast<Lanes>(n != 0);
        const Lanes bad = ending & reinterpret_cast<Lanes>((n < minLanes) | (n > maxLanes));
        for (std::uint32_t lanes = LaneBits(bad); lanes != 0; lanes &= lanes - 1)
            ClearColumnUp(mask, x + __builtin_ctz(lanes), y);
        Store(runs + x, set & SaturatingIncrement(n));
    }
    for (; x < mask.width; ++x) {
        const int n = runs[x];
        if (row[x] == 0 && n != 0 && (n < minLength || n > maxLength)) ClearColumnUp(mask, x, y);
        runs[x] = row[x] ? static_cast<std::uint8_t>(std::min(n + 1, 255)) : 0;
    }
}

// Since bytes are only 0 or 1, bitwise AND and OR act as logical ones.
void AndRow(std::uint8_t* dst, const std::uint8_t* src, int width) {
    int i = 0;
    for (; i + kLanes <= width; i += kLanes) Store(dst + i, Load(dst + i) & Load(src + i));
    for (; i < width; ++i) dst[i] &= src[i];
}

void OrRow(std::uint8_t* dst, const std::uint8_t* src, int width) {
    int i = 0;
    for (; i + kLanes <= width; i += kLanes) Store(dst + i, Load(dst + i) | Load(src + i));
    for (; i < width; ++i) dst[i] |= src[i];
}

void ClassifyMarkerPixels(const RgbImageView& image, int markerColour, MaskView mask) {
    for (int y = 0; y < mask.height; ++y) {
        ClassifyMarkerRow(image.Row(y), image.order, markerColour, mask.Row(y), mask.width);
    }
}

void CloseRowGaps(MaskView mask, int limit) {
    for (int y = 0; y < mask.height; ++y) CloseGapsInRow(mask.Row(y), mask.width, limit);
}

void CloseColumnGaps(MaskView mask, int limit) {
    // Starting at kNoOneAbove means the 0s above a column's first 1 are never filled.
    std::vector<std::uint8_t> gaps(mask.width, kNoOneAbove);
    for (int y = 0; y < mask.height; ++y) CloseColumnGapsAtRow(mask, y, gaps.data(), limit);
}

void ClearFromFirstMismatch(MaskView a, const std::uint8_t* b) {
    bool carry = false;
    for (int y = 0; y < a.height; ++y) {
        // b shares a's layout: row y of b starts y * width bytes in. The carry chains each row's
        // end to the next row's start.
        carry = ClearFromFirstMismatchInRow(a.Row(y), b + (a.Row(y) - a.data), a.width, carry);
    }
}

void DropRunsOutside(MaskView mask, int minLength, int maxLength) {
    // All columns are cleaned before any row, so row runs are judged after the column clearing.
    std::vector<std::uint8_t> runs(mask.width, 0);
    for (int y = 0; y < mask.height; ++y) {
        DropColumnRunsAtRow(mask, y, runs.data(), minLength, maxLength);
    }
    for (int y = 0; y < mask.height; ++y)
        DropRunsInRow(mask.Row(y), mask.width, minLength, maxLength);
}

}  // namespace deskmate::projector
