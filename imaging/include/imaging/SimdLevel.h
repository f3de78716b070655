#pragma once
// Which vector instructions the pixel loops use. Each loop has a portable form and, where it
// pays, SSSE3 or AVX2 forms chosen once at run time from what the processor offers; every form
// gives the same bytes.

namespace deskmate::imaging {

enum class SimdLevel { Portable = 0, Ssse3 = 1, Avx2 = 2 };

// The best level this processor offers, lowered to the cap if one is set.
SimdLevel Simd();

// Holds the loops at or below `ceiling` from now on (tests use it to run the portable and SSSE3
// forms on a processor that has more). Not for use while another thread runs imaging loops.
void CapSimd(SimdLevel ceiling);

}  // namespace deskmate::imaging
