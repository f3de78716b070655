#pragma once
// The floor of the checksum benchmark: a plain byte-sum loop built apart at -O3.
#include <cstddef>
#include <cstdint>

namespace floors {
std::uint8_t PlainByteSum(const std::uint8_t* bytes, std::size_t size);
}
