#include "imaging/Filter3x3.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "imaging/Rgb24.h"
#include "imaging/SimdLevel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace deskmate::imaging {
namespace {

// Truncation toward zero of sum / divisor without a division per byte: the quotient's true
// fraction is a multiple of 1 / divisor, so half of that, added away from zero, keeps a double's
// product on the right side of every integer. For kernels whose sums stay well inside 32 bits.
struct Divider {
    using Sum = int;
    explicit Divider(int divisor)
        : inverse(1.0 / divisor), bias(0.5 / std::fabs(double(divisor))) {}
    int operator()(int sum) const {
        const double q = sum * inverse;
        return int(q + (q < 0 ? -bias : bias));
    }
    double inverse;
    double bias;
};

// Any weights the ini file can hold (up to the full 32-bit range each): sums in 64 bits and an
// exact division, which truncates toward zero as the filter must.
struct WideDivider {
    using Sum = std::int64_t;
    explicit WideDivider(int divisor) : divisor(divisor) {}
    std::int64_t operator()(std::int64_t sum) const { return sum / divisor; }
    std::int64_t divisor;
};

// True when 32-bit sums or the quick division could go wrong for this kernel.
bool NeedsWideSums(const Kernel3x3& kernel) {
    std::int64_t total = 0;
    for (int w : kernel.weights) total += std::abs(std::int64_t(w));
    return 255 * total > (std::int64_t(1) << 30) || kernel.divisor == INT_MIN;
}

template <typename Sum>
inline std::uint8_t Clamp255(Sum v) {
    return std::uint8_t(std::clamp<Sum>(v, 0, 255));
}

// The first and last pixel of a row, whose missing neighbours repeat them.
template <typename Divide>
void EdgePixels(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
                std::uint8_t* out, int width, const std::array<int, 9>& k, const Divide& divide) {
    using Sum = typename Divide::Sum;
    const std::uint8_t* rows[3] = {above, at, below};
    const int bytes = width * 3;
    for (int c = 0; c < 3; ++c) {
        const int first = c;
        const int last = bytes - 3 + c;
        const int right0 = width > 1 ? first + 3 : first;
        const int left1 = width > 1 ? last - 3 : last;
        Sum sumFirst = 0;
        Sum sumLast = 0;
        for (std::size_t r = 0; r < 3; ++r) {
            const std::uint8_t* row = rows[r];
            const Sum kl = k[r * 3], kc = k[r * 3 + 1], kr = k[r * 3 + 2];
            sumFirst += kl * row[first] + kc * row[first] + kr * row[right0];
            sumLast += kl * row[left1] + kc * row[last] + kr * row[last];
        }
        out[first] = Clamp255(divide(sumFirst));
        out[last] = Clamp255(divide(sumLast));
    }
}

// One output row: rows above, at and below (edge rows repeated by the caller), edge columns
// repeated here. The inner loop runs over bytes so the compiler vectorises it.
template <typename Divide>
void FilterRow(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
               std::uint8_t* out, int width, const std::array<int, 9>& k, const Divide& divide,
               std::vector<typename Divide::Sum>& sums) {
    using Sum = typename Divide::Sum;
    const int bytes = width * 3;
    const std::uint8_t* rows[3] = {above, at, below};
    Sum* s = sums.data();
    std::fill(s, s + bytes, Sum(0));
    for (int r = 0; r < 3; ++r) {
        const std::uint8_t* row = rows[r];
        const Sum kl = k[std::size_t(r * 3)];
        const Sum kc = k[std::size_t(r * 3 + 1)];
        const Sum kr = k[std::size_t(r * 3 + 2)];
        // Interior bytes: left and right neighbours three bytes away.
        for (int i = 3; i < bytes - 3; ++i) {
            s[i] += kl * row[i - 3] + kc * row[i] + kr * row[i + 3];
        }
    }
    for (int i = 3; i < bytes - 3; ++i) out[i] = Clamp255(divide(s[i]));
    EdgePixels(above, at, below, out, width, k, divide);
}

// The usual kernels (no negative weight, a positive divisor, sums below 2^16): sums in 16 bits and
// the division as a multiply-high, floor(s * m / 2^16) with m = floor(2^16 / d) + 1, which is
// exact while s * d < 2^16. Eight bytes a step on any x86-64.
struct SmallKernel {
    static bool Fits(const Kernel3x3& k) {
        if (k.divisor <= 1) return false;
        std::int64_t total = 0;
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

// The vector form: sums in 16-bit lanes, which is exact whenever the kernel's largest and
// smallest possible sums fit in 16 bits (the lanes wrap, but the true sum is what is left). The
// divisor's sign is moved into the weights, so only a sum above zero gives anything but 0, and
// the division by the divisor's size is a multiply-high and a shift checked exact for every sum
// the kernel can make. A kernel that is one column of weights times one row of weights (the box
// blur among them) is summed in two passes of three taps instead of one of nine.
struct VectorPlan {
    std::array<std::int16_t, 9> weights{};
    std::array<std::int16_t, 3> rowWeights{};  // separable: weights = rowWeights x columnWeights
    std::array<std::int16_t, 3> columnWeights{};
    bool separable = false;
    bool unit = false;  // separable with every weight 1: no multiplications at all
    int divisor = 1;
    std::uint16_t magic = 0;
    int shift = 0;
};

// floor(t / divisor) = ((t * magic) >> 16) >> shift for every t in 0 ... largest.
bool FindMagic(int divisor, int largest, VectorPlan& plan) {
    for (int shift = 0; shift < 16; ++shift) {
        const std::uint64_t magic =
            ((std::uint64_t(1) << (16 + shift)) + std::uint64_t(divisor) - 1) /
            std::uint64_t(divisor);
        if (magic >= 65536) return false;
        bool exact = true;
        for (int t = 0; t <= largest && exact; ++t) {
            exact = int(((std::uint32_t(t) * std::uint32_t(magic)) >> 16) >> shift) == t / divisor;
        }
        if (exact) {
            plan.magic = std::uint16_t(magic);
            plan.shift = shift;
            return true;
        }
    }
    return false;
}

// The kernel as a column of row weights times a row of column weights, when it is one.
bool Factor(const std::array<int, 9>& k, VectorPlan& plan) {
    int pivot = 0;
    while (pivot < 9 && k[std::size_t(pivot)] == 0) ++pivot;
    if (pivot == 9) return false;
    const int pivotRow = pivot / 3;
    // The pivot row, divided by its common factor, is the column weights; each row's multiple of
    // it is that row's weight.
    int common = 0;
    for (int c = 0; c < 3; ++c) common = std::gcd(common, k[std::size_t(pivotRow * 3 + c)]);
    std::array<int, 3> columns{};
    for (int c = 0; c < 3; ++c) columns[std::size_t(c)] = k[std::size_t(pivotRow * 3 + c)] / common;
    const int pivotColumn = pivot % 3;
    std::array<int, 3> rows{};
    for (int r = 0; r < 3; ++r) {
        const int v = k[std::size_t(r * 3 + pivotColumn)];
        if (v % columns[std::size_t(pivotColumn)] != 0) return false;
        rows[std::size_t(r)] = v / columns[std::size_t(pivotColumn)];
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (rows[std::size_t(r)] * columns[std::size_t(c)] != k[std::size_t(r * 3 + c)])
                return false;
        }
    }
    bool unit = true;
    for (std::size_t i = 0; i < 3; ++i) {
        plan.rowWeights[i] = std::int16_t(rows[i]);
        plan.columnWeights[i] = std::int16_t(columns[i]);
        unit = unit && rows[i] == 1 && columns[i] == 1;
    }
    plan.separable = true;
    plan.unit = unit;
    return true;
}

std::optional<VectorPlan> PlanFor(const Kernel3x3& kernel) {
    if (kernel.divisor < -32767 || kernel.divisor > 32767) return std::nullopt;
    const int divisor = kernel.divisor == 0 ? 1 : kernel.divisor;
    const int sign = divisor < 0 ? -1 : 1;
    std::array<int, 9> k{};
    int positive = 0;
    int negative = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        if (kernel.weights[i] < -32767 || kernel.weights[i] > 32767) return std::nullopt;
        k[i] = sign * kernel.weights[i];
        (k[i] > 0 ? positive : negative) += k[i];
    }
    if (255 * std::int64_t(positive) > 32767 || 255 * std::int64_t(negative) < -32768) {
        return std::nullopt;
    }
    VectorPlan plan;
    for (std::size_t i = 0; i < 9; ++i) plan.weights[i] = std::int16_t(k[i]);
    plan.divisor = std::abs(divisor);
    if (plan.divisor > 1 && !FindMagic(plan.divisor, 255 * positive, plan)) return std::nullopt;
    Factor(k, plan);
    return plan;
}

// The separable kernels' two passes without explicit vector instructions, in 16-bit sums that
// wrap as the vector lanes do: plain loops the compiler vectorises for any processor. Any width.
void SeparableRowPortable(const std::uint8_t* above, const std::uint8_t* at,
                          const std::uint8_t* below, std::uint8_t* out, int bytes,
                          const VectorPlan& plan, std::int16_t* columnSums,
                          std::uint16_t* quotients) {
    // Unsigned 32-bit products cut to 16 bits: the same wrap as the lanes, with no signed overflow.
    const auto r0 = std::uint32_t(std::uint16_t(plan.rowWeights[0]));
    const auto r1 = std::uint32_t(std::uint16_t(plan.rowWeights[1]));
    const auto r2 = std::uint32_t(std::uint16_t(plan.rowWeights[2]));
    for (int i = 0; i < bytes; ++i) {
        columnSums[i] = std::int16_t(std::uint16_t(r0 * above[i] + r1 * at[i] + r2 * below[i]));
    }
    for (int c = 0; c < 3; ++c) {
        columnSums[c - 3] = columnSums[c];
        columnSums[bytes + c] = columnSums[bytes - 3 + c];
    }
    const auto c0 = std::uint32_t(std::uint16_t(plan.columnWeights[0]));
    const auto c1 = std::uint32_t(std::uint16_t(plan.columnWeights[1]));
    const auto c2 = std::uint32_t(std::uint16_t(plan.columnWeights[2]));
    // Sums below zero give 0; the rest are divided, and held at 255 by the last step.
    for (int i = 0; i < bytes; ++i) {
        const auto sum = std::int16_t(std::uint16_t(c0 * std::uint16_t(columnSums[i - 3]) +
                                                    c1 * std::uint16_t(columnSums[i]) +
                                                    c2 * std::uint16_t(columnSums[i + 3])));
        quotients[i] = sum < 0 ? std::uint16_t(0) : std::uint16_t(sum);
    }
    std::uint16_t* t = quotients;
    if (plan.divisor > 1) {
        const std::uint16_t magic = plan.magic;
        const int shift = plan.shift;
        for (int i = 0; i < bytes; ++i) {
            t[i] = std::uint16_t(std::uint16_t((std::uint32_t(t[i]) * magic) >> 16) >> shift);
        }
    }
    for (int i = 0; i < bytes; ++i) out[i] = std::uint8_t(t[i] > 255 ? 255 : t[i]);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes from `p` as 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i Widen(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline __m256i Load16(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i Weighted(__m256i lanes, std::int16_t weight) {
    return _mm256_mullo_epi16(lanes, _mm256_set1_epi16(weight));
}

// Sums to bytes: below zero 0, then the division, and above 255 held at 255 by the pack.
__attribute__((target("avx2"))) inline __m256i Divided(__m256i sum, const VectorPlan& plan) {
    const __m256i t = _mm256_max_epi16(sum, _mm256_setzero_si256());
    if (plan.divisor == 1) return t;
    return _mm256_srl_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(std::int16_t(plan.magic))),
                            _mm_cvtsi32_si128(plan.shift));
}

__attribute__((target("avx2"))) inline void Store32(std::uint8_t* out, __m256i low, __m256i high) {
    // The pack works lane by lane (low 8 of each, high 8 of each): put the quarters in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
}

// Sixteen bytes' sums from the column sums three bytes to the left, at and three to the right.
template <bool Unit>
__attribute__((target("avx2"))) inline __m256i Across(const std::int16_t* s,
                                                      const std::array<std::int16_t, 3>& w) {
    if constexpr (Unit) {
        return _mm256_add_epi16(_mm256_add_epi16(Load16(s - 3), Load16(s)), Load16(s + 3));
    } else {
        return _mm256_add_epi16(
            _mm256_add_epi16(Weighted(Load16(s - 3), w[0]), Weighted(Load16(s), w[1])),
            Weighted(Load16(s + 3), w[2]));
    }
}

// Sixteen bytes' sums of all nine taps.
__attribute__((target("avx2"))) inline __m256i NineTaps(const std::uint8_t* const* rows, int i,
                                                        const std::array<std::int16_t, 9>& w) {
    __m256i s = _mm256_setzero_si256();
    for (std::size_t r = 0; r < 3; ++r) {
        s = _mm256_add_epi16(s, Weighted(Widen(rows[r] + i - 3), w[r * 3]));
        s = _mm256_add_epi16(s, Weighted(Widen(rows[r] + i), w[r * 3 + 1]));
        s = _mm256_add_epi16(s, Weighted(Widen(rows[r] + i + 3), w[r * 3 + 2]));
    }
    return s;
}

// Separable: each column of three bytes weighted into `columnSums` (three entries before and
// after the row repeat the edge pixel), then each output byte from three column sums three bytes
// apart. Rows of at least 32 bytes; the last step of each pass overlaps the one before it.
template <bool Unit>
__attribute__((target("avx2"))) void SeparableRowAvx2(const std::uint8_t* above,
                                                      const std::uint8_t* at,
                                                      const std::uint8_t* below, std::uint8_t* out,
                                                      int bytes, const VectorPlan& plan,
                                                      std::int16_t* columnSums) {
    const auto& r = plan.rowWeights;
    for (int step = 0; step < bytes; step += 16) {
        const int i = std::min(step, bytes - 16);
        __m256i sum;
        if constexpr (Unit) {
            sum = _mm256_add_epi16(_mm256_add_epi16(Widen(above + i), Widen(at + i)),
                                   Widen(below + i));
        } else {
            sum = _mm256_add_epi16(
                _mm256_add_epi16(Weighted(Widen(above + i), r[0]), Weighted(Widen(at + i), r[1])),
                Weighted(Widen(below + i), r[2]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(columnSums + i), sum);
    }
    for (int c = 0; c < 3; ++c) {
        columnSums[c - 3] = columnSums[c];
        columnSums[bytes + c] = columnSums[bytes - 3 + c];
    }
    for (int step = 0; step < bytes; step += 32) {
        const int i = std::min(step, bytes - 32);
        Store32(out + i, Divided(Across<Unit>(columnSums + i, plan.columnWeights), plan),
                Divided(Across<Unit>(columnSums + i + 16, plan.columnWeights), plan));
    }
}

// Any kernel: nine taps per byte over the row's inner bytes (the first and last pixel, whose
// neighbours repeat, are left to the caller). Rows of at least 38 bytes.
__attribute__((target("avx2"))) void NineTapRowAvx2(const std::uint8_t* above,
                                                    const std::uint8_t* at,
                                                    const std::uint8_t* below, std::uint8_t* out,
                                                    int bytes, const VectorPlan& plan) {
    const std::uint8_t* rows[3] = {above, at, below};
    for (int step = 3; step < bytes - 3; step += 32) {
        const int i = std::min(step, bytes - 3 - 32);
        Store32(out + i, Divided(NineTaps(rows, i, plan.weights), plan),
                Divided(NineTaps(rows, i + 16, plan.weights), plan));
    }
}
#endif

// The vector form's plan when this processor, the image's width and the kernel suit it.
std::optional<VectorPlan> VectorPlanFor(int width, const Kernel3x3& kernel) {
#if defined(__x86_64__) || defined(__i386__)
    if (Simd() != SimdLevel::Avx2 || width * 3 < 38) return std::nullopt;
    return PlanFor(kernel);
#else
    (void)width;
    (void)kernel;
    return std::nullopt;
#endif
}

// Rows first ... last - 1 of the result (`target`, rows `stride` bytes apart); the row above the
// first and below the last image row repeat them.
void FilterRows(const QImage& source, std::uint8_t* target, std::ptrdiff_t stride,
                const Kernel3x3& kernel, const std::optional<VectorPlan>& plan, int first,
                int last) {
    const int width = source.width();
    const int height = source.height();
    const int bytes = width * 3;
    const Divider divide(kernel.divisor == 0 ? 1 : kernel.divisor);
    // Without the vector form, a separable kernel still takes the two passes.
    std::optional<VectorPlan> separable = plan ? std::nullopt : PlanFor(kernel);
    if (separable && !separable->separable) separable.reset();
    const bool small = SmallKernel::Fits(kernel);
    const bool wide = NeedsWideSums(kernel);
    const WideDivider divideWide(kernel.divisor == 0 ? 1 : kernel.divisor);
    std::vector<std::int16_t> columnSums(plan || separable ? std::size_t(bytes) + 6 : 0);
    std::vector<std::uint16_t> quotients(separable ? std::size_t(bytes) : 0);
    std::vector<int> sums(plan || small || wide ? 0 : std::size_t(bytes));
    std::vector<std::int64_t> wideSums(wide ? std::size_t(bytes) : 0);
    for (int y = first; y < last; ++y) {
        const std::uint8_t* above = source.constScanLine(std::max(y - 1, 0));
        const std::uint8_t* at = source.constScanLine(y);
        const std::uint8_t* below = source.constScanLine(std::min(y + 1, height - 1));
        std::uint8_t* out = target + stride * y;
#if defined(__x86_64__) || defined(__i386__)
        if (plan) {
            if (plan->unit) {
                SeparableRowAvx2<true>(above, at, below, out, bytes, *plan, columnSums.data() + 3);
            } else if (plan->separable) {
                SeparableRowAvx2<false>(above, at, below, out, bytes, *plan, columnSums.data() + 3);
            } else {
                NineTapRowAvx2(above, at, below, out, bytes, *plan);
                EdgePixels(above, at, below, out, width, kernel.weights, divide);
            }
            continue;
        }
#endif
        if (separable) {
            SeparableRowPortable(above, at, below, out, bytes, *separable, columnSums.data() + 3,
                                 quotients.data());
        } else if (small) {
            FilterRowSmall(above, at, below, out, width, kernel.weights, kernel.divisor);
        } else if (wide) {
            FilterRow(above, at, below, out, width, kernel.weights, divideWide, wideSums);
        } else {
            FilterRow(above, at, below, out, width, kernel.weights, divide, sums);
        }
    }
}

}  // namespace

QImage Filter3x3(const QImage& image, const Kernel3x3& kernel, int threads) {
    if (image.isNull()) return {};
    // Only read: a 24-bit image is used as it is, without a copy.
    const QImage source = image.format() == QImage::Format_RGB888 ? image : ToRgb24(image);
    QImage result(source.size(), QImage::Format_RGB888);
    if (result.isNull()) return {};
    // Rows are written through one pointer taken here: scanLine() on a shared QImage from two
    // threads would race on its detach bookkeeping.
    std::uint8_t* const target = result.bits();
    const std::ptrdiff_t stride = result.bytesPerLine();
    const std::optional<VectorPlan> plan = VectorPlanFor(source.width(), kernel);
    const int height = source.height();
    if (threads > 1 && height > 1) {
        const int half = height / 2;
        // Joined when it goes out of scope, also if this thread's half throws.
        const std::jthread helper(
            [&] { FilterRows(source, target, stride, kernel, plan, half, height); });
        FilterRows(source, target, stride, kernel, plan, 0, half);
    } else {
        FilterRows(source, target, stride, kernel, plan, 0, height);
    }
    return result;
}

}  // namespace deskmate::imaging
