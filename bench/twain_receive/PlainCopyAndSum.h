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

namespace floors {
// The V-8's column layout turned into bitmap rows with the plain loop: stored row r, pixel c is
// byte b - 1 - r of group c; rows `stride` bytes apart, the pixels from a to stride white.
void PlainColumnsToRows(const std::uint8_t* groups, std::uint32_t a, std::uint32_t b,
                        std::uint8_t* rows, std::uint32_t stride);
}  // namespace floors
