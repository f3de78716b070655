#pragma once
// Conversions between UTF-8 (what the code holds) and Shift-JIS (code page 932, what many of the
// boards' ini files were written in). Uses the C library's converter, so no Qt is needed.

#include <optional>
#include <string>
#include <string_view>

namespace deskmate::platform {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// UTF-8 with every malformed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// Decodes code page 932; a byte sequence that is not valid there becomes U+FFFD.
std::string DecodeShiftJis(std::string_view bytes);

// Encodes UTF-8 text in code page 932; nothing when a character has no Shift-JIS form or
// would decode as another character.
std::optional<std::string> EncodeShiftJis(std::string_view utf8);

// How many bytes the character starting at `utf8[pos]` takes in code page 932 (1 for ASCII and
// half-width katakana, 2 otherwise), and in UTF-8 (its sequence length).
std::size_t Utf8SequenceLength(std::string_view utf8, std::size_t pos);
std::size_t ShiftJisLength(std::string_view utf8, std::size_t pos);

}  // namespace deskmate::platform
