#pragma once
// The floor of the bitmap assembly benchmark, built apart at -O3: every transfer copied into one
// fresh buffer of the image's size and summed with a plain loop.
#include <cstddef>
#include <cstdint>
#include <span>

namespace floors {
std::uint8_t PlainCopyAndSum(std::span<const std::span<const std::uint8_t>> transfers,
                             std::size_t totalBytes);
}
