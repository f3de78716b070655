#pragma once
// Face names of TrueType fonts and font collections, read from the file's own `name` table the
// way the text dialog lists them. Qt-free: the font files come from outside (the font folder
// beside the program), so every offset, count and length is checked against the bytes given
// before it is followed, and nothing is allocated from a size the file states.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace deskmate::hfedit {

// Name table languages taken: US English and Japanese full names (platform 3, encoding 1,
// name ID 4).
inline constexpr std::uint16_t kLanguageUsEnglish = 1033;
inline constexpr std::uint16_t kLanguageJapanese = 1041;

struct FontFaces {
    // The file is listed: every name it holds could be read.
    bool usable = false;
    bool collection = false;
    // Full face names (UTF-8), in file order; empty unless usable.
    std::vector<std::string> names;
};

// The full name of the font whose offset table starts at `offset`: a record of platform 3,
// encoding 1, name ID 4 in US English or Japanese; the first record in `preferredLanguage` wins,
// otherwise the last one taken. Empty when the table version is not 1.0, there is no `name`
// table or no such record, or anything lies outside `file`.
std::string ReadFaceName(std::span<const std::uint8_t> file, std::size_t offset,
                         std::uint16_t preferredLanguage);

// The faces of a font file: one for a TrueType font, one per member of a collection ("ttcf",
// version 1.0). A collection with any member without a name contributes nothing.
FontFaces ReadFontFaces(std::span<const std::uint8_t> file, std::uint16_t preferredLanguage);

}  // namespace deskmate::hfedit
