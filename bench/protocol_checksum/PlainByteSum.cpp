#include "PlainByteSum.h"

namespace floors {

// The sum wraps at 256 as the checksum does, so the compiler adds 16 bytes per instruction
// (faster here than widening into 32-bit lanes, which was measured as well).
std::uint8_t PlainByteSum(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}

}  // namespace floors
