#pragma once
// Key numbers of command 13. The same physical key has different numbers per model family.

#include <cstdint>
#include <optional>

namespace deskmate::protocol {

enum class ModelFamily { V8, R30, R35, T30 };

enum class BoardKey { Stop, Print, Color, Density, Feed, PageBack, PageForward, Screen };

// The stop key's number. The panels and the data sources send it to every family, also to
// those whose key table has no stop key of its own.
inline constexpr std::uint8_t kStopKeyNumber = 0;
// The service keys of the staff pages: the board's own reset, and the white-reference
// measurement.
inline constexpr std::uint8_t kResetKeyNumber = 6;
inline constexpr std::uint8_t kWhiteReferenceKeyNumber = 10;

// The number the family uses for `key`, or nothing when the family has no such key.
std::optional<std::uint8_t> KeyNumber(ModelFamily family, BoardKey key);

// The reverse: which key a number means on a family (the simulator acts on it).
std::optional<BoardKey> KeyFromNumber(ModelFamily family, std::uint8_t number);

const char* BoardKeyName(BoardKey key);

}  // namespace deskmate::protocol
