/*
 * Reports the widest vector instruction set the CPU offers, lowered to a ceiling any thread may
 * set with CapSimd. The CPU is probed once, on the first Simd call.
 */
#include "imaging/SimdLevel.h"

#include <algorithm>
#include <atomic>

namespace deskmate::imaging {
namespace {

SimdLevel Offered() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) return SimdLevel::Avx2;
    if (__builtin_cpu_supports("ssse3")) return SimdLevel::Ssse3;
#endif
    return SimdLevel::Portable;
}

// Starts at Avx2, so until it is capped only the CPU limits the level.
std::atomic<SimdLevel> g_ceiling{SimdLevel::Avx2};

}  // namespace

SimdLevel Simd() {
    static const SimdLevel offered = Offered();
    return std::min(offered, g_ceiling.load(std::memory_order_relaxed));
}

void CapSimd(SimdLevel ceiling) {
    g_ceiling.store(ceiling, std::memory_order_relaxed);
}

}  // namespace deskmate::imaging
