#pragma once
// Board error codes (P5 of the status reply) with their text keys and default texts.

#include <cstdint>

#include "protocol/BoardStates.h"

namespace deskmate::protocol {

inline constexpr std::uint8_t kNoError = 0;

// Text for error `code` (1 to 255); code 0 has no text (null key).
StatusText ErrorText(std::uint8_t code);

}  // namespace deskmate::protocol
