#include "imaging/Filter3x3.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/Rgb24.h"

namespace deskmate::imaging {
namespace {

// Truncation toward zero of sum / divisor without a division per byte: the quotient's true
// fraction is a multiple of 1 / divisor, so half of that, added away from zero, keeps a double's
// product on the right side of every integer.
struct Divider {
    explicit Divider(int divisor)
        : inverse(1.0 / divisor), bias(0.5 / (divisor < 0 ? -divisor : divisor)) {}
    int operator()(int sum) const {
        const double q = sum * inverse;
        return int(q + (q < 0 ? -bias : bias));
    }
    double inverse;
    double bias;
};

inline std::uint8_t Clamp255(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

// One output row: rows above, at and below (edge rows repeated by the caller), edge columns
// repeated here. The inner loop runs over bytes so the compiler vectorises it.
void FilterRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
               std::uint8_t* out, int width, const std::array<int, 9>& k, const Divider& divide,
               std::vector<int>& sums) {
    const int bytes = width * 3;
    const std::uint8_t* rows[3] = {above, at, below};
    int* s = sums.data();
    std::fill(s, s + bytes, 0);
    for (int r = 0; r < 3; ++r) {
        const std::uint8_t* row = rows[r];
        const int kl = k[std::size_t(r * 3)];
        const int kc = k[std::size_t(r * 3 + 1)];
        const int kr = k[std::size_t(r * 3 + 2)];
        // Interior bytes: left and right neighbours three bytes away.
        for (int i = 3; i < bytes - 3; ++i) {
            s[i] += kl * row[i - 3] + kc * row[i] + kr * row[i + 3];
        }
        // The edge pixels see themselves where the neighbour is missing.
        for (int c = 0; c < 3; ++c) {
            const int first = c;
            const int last = bytes - 3 + c;
            const int right0 = width > 1 ? first + 3 : first;
            const int left1 = width > 1 ? last - 3 : last;
            s[first] += kl * row[first] + kc * row[first] + kr * row[right0];
            if (last != first) s[last] += kl * row[left1] + kc * row[last] + kr * row[last];
        }
    }
    for (int i = 0; i < bytes; ++i) out[i] = Clamp255(divide(s[i]));
}

// The usual kernels (no negative weight, a positive divisor, sums below 2^16): sums in 16 bits and
// the division as a multiply-high, floor(s * m / 2^16) with m = floor(2^16 / d) + 1, which is
// exact while s * d < 2^16. Eight bytes a step on any x86-64.
struct SmallKernel {
    static bool Fits(const Kernel3x3& k) {
        if (k.divisor <= 1) return false;
        int total = 0;
        for (int w : k.weights) {
            if (w < 0) return false;
            total += w;
        }
        return total > 0 && 255 * total * k.divisor < 65536;
    }
};

void FilterRowSmall(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
                    std::uint8_t* out, int width, const std::array<int, 9>& k, int divisor,
                    std::vector<std::uint16_t>& sums) {
    const int bytes = width * 3;
    const std::uint8_t* rows[3] = {above, at, below};
    std::uint16_t* s = sums.data();
    std::fill(s, s + bytes, std::uint16_t(0));
    for (int r = 0; r < 3; ++r) {
        const std::uint8_t* row = rows[r];
        const auto kl = std::uint16_t(k[std::size_t(r * 3)]);
        const auto kc = std::uint16_t(k[std::size_t(r * 3 + 1)]);
        const auto kr = std::uint16_t(k[std::size_t(r * 3 + 2)]);
        for (int i = 3; i < bytes - 3; ++i) {
            s[i] = std::uint16_t(s[i] + kl * row[i - 3] + kc * row[i] + kr * row[i + 3]);
        }
        for (int c = 0; c < 3; ++c) {
            const int first = c;
            const int last = bytes - 3 + c;
            const int right0 = width > 1 ? first + 3 : first;
            const int left1 = width > 1 ? last - 3 : last;
            s[first] =
                std::uint16_t(s[first] + kl * row[first] + kc * row[first] + kr * row[right0]);
            if (last != first)
                s[last] =
                    std::uint16_t(s[last] + kl * row[left1] + kc * row[last] + kr * row[last]);
        }
    }
    const auto m = std::uint32_t(65536 / divisor + 1);
    for (int i = 0; i < bytes; ++i) {
        const auto q = std::uint16_t((std::uint32_t(s[i]) * m) >> 16);
        out[i] = std::uint8_t(q > 255 ? 255 : q);
    }
}

}  // namespace

QImage Filter3x3(const QImage& image, const Kernel3x3& kernel) {
    if (image.isNull()) return {};
    const QImage source = ToRgb24(image);
    QImage result(source.size(), QImage::Format_RGB888);
    if (result.isNull()) return {};
    const Divider divide(kernel.divisor == 0 ? 1 : kernel.divisor);
    const int width = source.width();
    const int height = source.height();
    if (SmallKernel::Fits(kernel)) {
        std::vector<std::uint16_t> sums(std::size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* above = source.constScanLine(std::max(y - 1, 0));
            const std::uint8_t* at = source.constScanLine(y);
            const std::uint8_t* below = source.constScanLine(std::min(y + 1, height - 1));
            FilterRowSmall(above, at, below, result.scanLine(y), width, kernel.weights,
                           kernel.divisor, sums);
        }
        return result;
    }
    std::vector<int> sums(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* above = source.constScanLine(std::max(y - 1, 0));
        const std::uint8_t* at = source.constScanLine(y);
        const std::uint8_t* below = source.constScanLine(std::min(y + 1, height - 1));
        FilterRow(above, at, below, result.scanLine(y), width, kernel.weights, divide, sums);
    }
    return result;
}

}  // namespace deskmate::imaging
