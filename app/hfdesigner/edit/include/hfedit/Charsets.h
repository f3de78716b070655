#pragma once
// Character sets as the header/footer document stores them (the Windows numbers in an item's
// `FontCharset`), what a font offers of them, and the code page its text bytes are in.

#include <QFontDatabase>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace deskmate::hfedit {

inline constexpr std::uint8_t kAnsiCharset = 0;
inline constexpr std::uint8_t kShiftJisCharset = 128;

// Shift-JIS, Hangul, Johab, GB2312 and Big5: text may hold two-byte characters.
bool IsDoubleByteCharset(std::uint8_t charset);

// The character set a writing system stands for, or -1 when it has none.
int CharsetOfWritingSystem(QFontDatabase::WritingSystem system);

// The character sets a face offers, in the order of its writing systems, each once.
std::vector<std::uint8_t> CharsetsOfFamily(const QString& family);

// The script name shown for a character set ("Western", "Japanese", ...).
QString CharsetScriptName(std::uint8_t charset);

// Text bytes of an item in `charset`'s code page and back. Decoding never fails (a byte without
// a character becomes U+FFFD); encoding gives false when a character has no form there.
QString DecodeCharsetText(const std::string& bytes, std::uint8_t charset);
bool EncodeCharsetText(const QString& text, std::uint8_t charset, std::string& bytes);

}  // namespace deskmate::hfedit
