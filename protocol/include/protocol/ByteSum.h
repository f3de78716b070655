#pragma once
// The byte sum behind every packet checksum, in the widest form the processor offers.
//
// Every image byte passes through this sum once on its way in (6 MB per high-resolution scan),
// so it runs at memory speed: SSE2 on every x86-64, AVX2 where the processor has it (chosen once
// at run time), a plain loop elsewhere. All forms give the same result for every input; the
// tests hold them to it.

#include <cstdint>
#include <span>

namespace deskmate::protocol::bytesum {

// The plain loop: the reference the wide forms are held to.
std::uint8_t Scalar(std::span<const std::uint8_t> bytes, std::uint8_t running);

#if defined(__x86_64__)
#define DESKMATE_BYTESUM_X86 1
std::uint8_t Sse2(std::span<const std::uint8_t> bytes, std::uint8_t running);
// Only where HasAvx2() is true.
std::uint8_t Avx2(std::span<const std::uint8_t> bytes, std::uint8_t running);
bool HasAvx2();
#endif

// The best form for this processor.
std::uint8_t Best(std::span<const std::uint8_t> bytes, std::uint8_t running);

// Copies `from` to `to` (at least from.size() bytes, not overlapping) and returns the sum over
// it, as Best does: one pass where a copy and then a sum would read every image byte twice.
std::uint8_t CopyAndSum(std::uint8_t* to, std::span<const std::uint8_t> from, std::uint8_t running);

}  // namespace deskmate::protocol::bytesum
