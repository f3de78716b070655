#include "projector/MarkerMask.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace deskmate::projector {

namespace {

// Sixteen mask bytes at a time. The column passes keep one state byte per column and advance a
// whole row per step; the rare lanes that need work above the current row are handled one by one.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr int kLanes = 16;
constexpr std::uint8_t kNoOneAbove = 255;  // column state: no 1 seen yet in this column

Lanes Load(const std::uint8_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store(std::uint8_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

bool AnySet(Lanes v) {
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, &v, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&v) + sizeof low, sizeof high);
    return (low | high) != 0;
}

Lanes Splat(std::uint8_t value) { return Lanes{} + value; }

// Counts up to 255 and stays there.
Lanes SaturatingIncrement(Lanes v) { return v - reinterpret_cast<Lanes>(v != Splat(255)); }

const std::uint8_t* FindByte(const std::uint8_t* from, const std::uint8_t* end, int value) {
    if (from >= end) return nullptr;
    return static_cast<const std::uint8_t*>(std::memchr(from, value, end - from));
}

std::uint8_t* FindByte(std::uint8_t* from, std::uint8_t* end, int value) {
    if (from >= end) return nullptr;
    return static_cast<std::uint8_t*>(std::memchr(from, value, end - from));
}

template <int kColour>
inline std::uint8_t Classify(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr std::uint8_t t = kMarkerThreshold;
    if constexpr (kColour == kMarkerRed) return (r > t) & (g < t) & (b < t);
    if constexpr (kColour == kMarkerGreen) return (r < t) & (g > t) & (b < t);
    if constexpr (kColour == kMarkerBlue) return (r < t) & (g < t) & (b > t);
    if constexpr (kColour == kMarkerBlack) return (r < t) & (g < t) & (b < t);
    if constexpr (kColour == kMarkerAnyColour) return !((r >= t) & (g >= t) & (b >= t));
}

template <int kColour, int kRed, int kBlue>
void ClassifyRows(const RgbImageView& image, MaskView mask) {
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* p = image.Row(y);
        std::uint8_t* m = mask.Row(y);
        for (int x = 0; x < mask.width; ++x, p += 3) m[x] = Classify<kColour>(p[kRed], p[1], p[kBlue]);
    }
}

template <int kColour>
void ClassifyInOrder(const RgbImageView& image, MaskView mask) {
    if (image.order == ChannelOrder::Rgb) {
        ClassifyRows<kColour, 0, 2>(image, mask);
    } else {
        ClassifyRows<kColour, 2, 0>(image, mask);
    }
}

void FillColumnUp(MaskView mask, int x, int y, int count) {
    for (int k = 1; k <= count; ++k) mask.Row(y - k)[x] = 1;
}

void ClearColumnUp(MaskView mask, int x, int y) {
    for (int row = y - 1; row >= 0 && mask.Row(row)[x] == 1; --row) mask.Row(row)[x] = 0;
}

// Column pass of DropRunsOutside: `run` holds, per column, the length of the run of 1s that ends
// just above the current row (saturating at 255).
void DropColumnRunsOutside(MaskView mask, int minLength, int maxLength) {
    const int w = mask.width;
    std::vector<std::uint8_t> run(w, 0);
    const Lanes minLanes = Splat(static_cast<std::uint8_t>(minLength));
    const Lanes maxLanes = Splat(static_cast<std::uint8_t>(maxLength));
    for (int y = 0; y < mask.height; ++y) {
        std::uint8_t* row = mask.Row(y);
        int x = 0;
        for (; x + kLanes <= w; x += kLanes) {
            const Lanes m = Load(row + x);
            const Lanes n = Load(run.data() + x);
            const Lanes set = reinterpret_cast<Lanes>(m != 0);
            const Lanes ending = ~set & reinterpret_cast<Lanes>(n != 0);
            const Lanes bad = ending & reinterpret_cast<Lanes>((n < minLanes) | (n > maxLanes));
            if (AnySet(bad)) {
                for (int i = 0; i < kLanes; ++i) {
                    if (bad[i]) ClearColumnUp(mask, x + i, y);
                }
            }
            Store(run.data() + x, set & SaturatingIncrement(n));
        }
        for (; x < w; ++x) {
            const int n = run[x];
            if (row[x] == 0 && n != 0 && (n < minLength || n > maxLength)) ClearColumnUp(mask, x, y);
            run[x] = row[x] ? static_cast<std::uint8_t>(std::min(n + 1, 255)) : 0;
        }
    }
}

void DropRowRunsOutside(MaskView mask, int minLength, int maxLength) {
    for (int y = 0; y < mask.height; ++y) {
        std::uint8_t* const end = mask.Row(y) + mask.width;
        std::uint8_t* start = FindByte(mask.Row(y), end, 1);
        while (start) {
            std::uint8_t* stop = FindByte(start, end, 0);
            if (!stop) break;  // reaches the last column
            const auto length = stop - start;
            if (length < minLength || length > maxLength) std::memset(start, 0, length);
            start = FindByte(stop, end, 1);
        }
    }
}

}  // namespace

bool IsMarkerPixel(int markerColour, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    switch (markerColour) {
        case kMarkerRed: return Classify<kMarkerRed>(red, green, blue);
        case kMarkerGreen: return Classify<kMarkerGreen>(red, green, blue);
        case kMarkerBlue: return Classify<kMarkerBlue>(red, green, blue);
        case kMarkerBlack: return Classify<kMarkerBlack>(red, green, blue);
        default: return Classify<kMarkerAnyColour>(red, green, blue);
    }
}

void ClassifyMarkerPixels(const RgbImageView& image, int markerColour, MaskView mask) {
    switch (markerColour) {
        case kMarkerRed: return ClassifyInOrder<kMarkerRed>(image, mask);
        case kMarkerGreen: return ClassifyInOrder<kMarkerGreen>(image, mask);
        case kMarkerBlue: return ClassifyInOrder<kMarkerBlue>(image, mask);
        case kMarkerBlack: return ClassifyInOrder<kMarkerBlack>(image, mask);
        default: return ClassifyInOrder<kMarkerAnyColour>(image, mask);
    }
}

void CloseRowGaps(MaskView mask, int limit) {
    if (mask.width < 2) return;
    for (int y = 0; y < mask.height; ++y) {
        std::uint8_t* const end = mask.Row(y) + mask.width - 1;
        std::uint8_t* one = FindByte(mask.Row(y), end, 1);
        while (one) {
            std::uint8_t* gap = FindByte(one, end, 0);
            if (!gap) break;
            one = FindByte(gap, end, 1);
            if (!one) break;
            if (one - gap <= limit) std::memset(gap, 1, one - gap);
        }
    }
}

void CloseColumnGaps(MaskView mask, int limit) {
    limit = std::clamp(limit, 0, 254);
    if (limit == 0) return;
    const int w = mask.width;
    // Per column: the number of 0s directly above the current row since the last 1.
    std::vector<std::uint8_t> gap(w, kNoOneAbove);
    const Lanes limitLanes = Splat(static_cast<std::uint8_t>(limit));
    for (int y = 0; y < mask.height; ++y) {
        std::uint8_t* row = mask.Row(y);
        int x = 0;
        for (; x + kLanes <= w; x += kLanes) {
            const Lanes m = Load(row + x);
            const Lanes g = Load(gap.data() + x);
            const Lanes set = reinterpret_cast<Lanes>(m != 0);
            // g - 1 < limit: a gap of 1 to `limit` rows; 0 (no gap) and 255 wrap out of range.
            const Lanes fill = set & reinterpret_cast<Lanes>(static_cast<Lanes>(g - 1) < limitLanes);
            if (AnySet(fill)) {
                for (int i = 0; i < kLanes; ++i) {
                    if (fill[i]) FillColumnUp(mask, x + i, y, g[i]);
                }
            }
            Store(gap.data() + x, ~set & SaturatingIncrement(g));
        }
        for (; x < w; ++x) {
            const int g = gap[x];
            if (row[x]) {
                if (g >= 1 && g <= limit) FillColumnUp(mask, x, y, g);
                gap[x] = 0;
            } else if (g != kNoOneAbove) {
                gap[x] = static_cast<std::uint8_t>(std::min(g + 1, 255));
            }
        }
    }
}

void ClearFromFirstMismatch(MaskView a, const std::uint8_t* b) {
    std::uint8_t* const end = a.data + a.Size();
    std::uint8_t* start = FindByte(a.data, end, 1);
    while (start) {
        std::uint8_t* stop = FindByte(start, end, 0);
        if (!stop) stop = end;
        const std::uint8_t* bStart = b + (start - a.data);
        if (const std::uint8_t* miss = FindByte(bStart, bStart + (stop - start), 0)) {
            std::uint8_t* clearFrom = start + (miss - bStart);
            std::memset(clearFrom, 0, stop - clearFrom);
        }
        start = FindByte(stop, end, 1);
    }
}

void AndMask(MaskView dst, const std::uint8_t* src) {
    const std::size_t n = dst.Size();
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) Store(dst.data + i, Load(dst.data + i) & Load(src + i));
    for (; i < n; ++i) dst.data[i] &= src[i];
}

void OrMask(MaskView dst, const std::uint8_t* src) {
    const std::size_t n = dst.Size();
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) Store(dst.data + i, Load(dst.data + i) | Load(src + i));
    for (; i < n; ++i) dst.data[i] |= src[i];
}

void DropRunsOutside(MaskView mask, int minLength, int maxLength) {
    maxLength = std::clamp(maxLength, 0, 254);
    minLength = std::clamp(minLength, 0, maxLength);
    DropColumnRunsOutside(mask, minLength, maxLength);
    DropRowRunsOutside(mask, minLength, maxLength);
}

}  // namespace deskmate::projector
