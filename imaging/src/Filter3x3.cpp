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
                    std::uint8_t* out, int width, const std::array<int, 9>& k, int divisor) {
    const int bytes = width * 3;
    std::array<std::uint16_t, 9> w{};
    for (std::size_t i = 0; i < 9; ++i) w[i] = std::uint16_t(k[i]);
    const auto m = std::uint32_t(65536 / divisor + 1);
    const auto divide = [m](std::uint32_t sum) {
        const auto q = std::uint16_t((sum * m) >> 16);
        return std::uint8_t(q > 255 ? 255 : q);
    };
    // Interior bytes in one pass: nine taps, the division, the store.
    for (int i = 3; i < bytes - 3; ++i) {
        const std::uint16_t sum =
            std::uint16_t(w[0] * above[i - 3] + w[1] * above[i] + w[2] * above[i + 3] +
                          w[3] * at[i - 3] + w[4] * at[i] + w[5] * at[i + 3] + w[6] * below[i - 3] +
                          w[7] * below[i] + w[8] * below[i + 3]);
        out[i] = divide(sum);
    }
    // The edge pixels see themselves where the neighbour is missing.
    const std::uint8_t* rows[3] = {above, at, below};
    for (int c = 0; c < 3; ++c) {
        const int first = c;
        const int last = bytes - 3 + c;
        const int right0 = width > 1 ? first + 3 : first;
        const int left1 = width > 1 ? last - 3 : last;
        std::uint32_t sumFirst = 0;
        std::uint32_t sumLast = 0;
        for (std::size_t r = 0; r < 3; ++r) {
            const std::uint8_t* row = rows[r];
            sumFirst +=
                w[r * 3] * row[first] + w[r * 3 + 1] * row[first] + w[r * 3 + 2] * row[right0];
            sumLast += w[r * 3] * row[left1] + w[r * 3 + 1] * row[last] + w[r * 3 + 2] * row[last];
        }
        out[first] = divide(sumFirst);
        out[last] = divide(sumLast);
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
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* above = source.constScanLine(std::max(y - 1, 0));
            const std::uint8_t* at = source.constScanLine(y);
            const std::uint8_t* below = source.constScanLine(std::min(y + 1, height - 1));
            FilterRowSmall(above, at, below, result.scanLine(y), width, kernel.weights,
                           kernel.divisor);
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
