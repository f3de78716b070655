/*
 * Computes the byte sum modulo 256 that packet checksums use, with a starting value so a sum can
 * continue across transfers. On x86 builds Best picks the AVX2 or SSE2 routine by a CPU check made
 * once per process, and CopyAndSum copies bytes while summing them. On other builds both fall back
 * to the plain loop. Each vector routine sums whole blocks with psadbw and adds the 64-bit lanes.
 * It then hands its remainder, seeded with the running total, to a narrower routine, so every path
 * gives the same result as Scalar.
 */
#include "protocol/ByteSum.h"

#include <cstring>

#if DESKMATE_BYTESUM_X86
#include <immintrin.h>
#endif

namespace deskmate::protocol::bytesum {

std::uint8_t Scalar(std::span<const std::uint8_t> bytes, std::uint8_t running) {
    std::uint8_t sum = running;
    // The cast drops the carry on each step, so the sum wraps: running 250 plus byte 10 gives 4.
    for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

#if DESKMATE_BYTESUM_X86

// psadbw against zero adds eight bytes into a 64-bit lane; 64-bit lanes cannot overflow for any
// buffer that fits in memory, and the low byte of the total is the sum modulo 256.
std::uint8_t Sse2(std::span<const std::uint8_t> bytes, std::uint8_t running) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    const __m128i zero = _mm_setzero_si128();
    // Four separate accumulators keep consecutive additions from depending on a single register.
    __m128i a = zero, b = zero, c = zero, d = zero;
    for (; left >= 64; p += 64, left -= 64) {
        a = _mm_add_epi64(a,
                          _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
        b = _mm_add_epi64(
            b, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero));
        c = _mm_add_epi64(
            c, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), zero));
        d = _mm_add_epi64(
            d, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), zero));
    }
    // Leftover 16-byte blocks after the 64-byte loop go into a alone. For 100 bytes that is one
    // 64-byte block, two 16-byte blocks and a 4-byte tail for Scalar.
    for (; left >= 16; p += 16, left -= 16)
        a = _mm_add_epi64(a,
                          _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
    const __m128i total = _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(c, d));
    // Each psadbw result holds two 64-bit sums, so the low and high halves of total are added.
    const std::uint64_t lanes =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(total)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    // Only the low byte of running plus lanes matters, and truncating the 64-bit total keeps
    // exactly the sum modulo 256.
    return Scalar({p, left}, static_cast<std::uint8_t>(running + lanes));
}

__attribute__((target("avx2"))) std::uint8_t Avx2(std::span<const std::uint8_t> bytes,
                                                  std::uint8_t running) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = zero, b = zero, c = zero, d = zero;
    // Example: 300 bytes take two 128-byte blocks and then one 32-byte block. That leaves 12
    // bytes, which Sse2 passes straight to Scalar.
    for (; left >= 128; p += 128, left -= 128) {
        a = _mm256_add_epi64(
            a, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), zero));
        b = _mm256_add_epi64(
            b, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), zero));
        c = _mm256_add_epi64(
            c, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64)), zero));
        d = _mm256_add_epi64(
            d, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 96)), zero));
    }
    for (; left >= 32; p += 32, left -= 32)
        a = _mm256_add_epi64(
            a, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), zero));
    const __m256i sum4 = _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, d));
    // Folds the two 128-bit halves together before the two 64-bit lanes are added.
    const __m128i sum2 =
        _mm_add_epi64(_mm256_castsi256_si128(sum4), _mm256_extracti128_si256(sum4, 1));
    const std::uint64_t lanes =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum2)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum2, sum2)));
    // The tail (under 32 bytes) goes through the 16-byte form and then the plain loop.
    return Sse2({p, left}, static_cast<std::uint8_t>(running + lanes));
}

bool HasAvx2() {
    // The CPU query runs once, and the static keeps its answer for every later call.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

std::uint8_t Best(std::span<const std::uint8_t> bytes, std::uint8_t running) {
    return HasAvx2() ? Avx2(bytes, running) : Sse2(bytes, running);
}

namespace {

// The AVX2 sum with a store of each 32 bytes beside it.
__attribute__((target("avx2"))) std::uint8_t CopyAndSumAvx2(std::uint8_t* to,
                                                            std::span<const std::uint8_t> from,
                                                            std::uint8_t running) {
    const std::uint8_t* p = from.data();
    std::size_t left = from.size();
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = zero, b = zero;
    // Each 32 bytes are loaded once and used for both the store and the sum.
    for (; left >= 64; p += 64, to += 64, left -= 64) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), y);
        a = _mm256_add_epi64(a, _mm256_sad_epu8(x, zero));
        b = _mm256_add_epi64(b, _mm256_sad_epu8(y, zero));
    }
    const __m256i sum4 = _mm256_add_epi64(a, b);
    const __m128i sum2 =
        _mm_add_epi64(_mm256_castsi256_si128(sum4), _mm256_extracti128_si256(sum4, 1));
    const std::uint64_t lanes =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum2)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum2, sum2)));
    // The tail under 64 bytes is copied plainly and then summed by Sse2.
    std::memcpy(to, p, left);
    return Sse2({p, left}, static_cast<std::uint8_t>(running + lanes));
}

}  // namespace

std::uint8_t CopyAndSum(std::uint8_t* to, std::span<const std::uint8_t> from,
                        std::uint8_t running) {
    if (HasAvx2()) return CopyAndSumAvx2(to, from, running);
    // Without AVX2 the copy and the sum are two passes. The empty check keeps memcpy from being
    // called with an empty source.
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
    return Best(from, running);
}

#else

// Builds without the x86 routines have no vector code, so both entry points use Scalar.
std::uint8_t Best(std::span<const std::uint8_t> bytes, std::uint8_t running) {
    return Scalar(bytes, running);
}

std::uint8_t CopyAndSum(std::uint8_t* to, std::span<const std::uint8_t> from,
                        std::uint8_t running) {
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
    return Scalar(from, running);
}

#endif

}  // namespace deskmate::protocol::bytesum
