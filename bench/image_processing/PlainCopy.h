#pragma once
// The floor of the after-delivery work: copying the sheet's bytes once, nothing else.

#include <cstddef>
#include <cstdint>

void PlainCopy(const std::uint8_t* from, std::uint8_t* to, std::size_t bytes);
