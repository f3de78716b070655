/*
 * Reads face names out of TrueType fonts and font collections held in memory, checking every
 * offset and count against the buffer. A Cursor answers each big-endian read with nullopt when it
 * would pass the end; NameTableOffset walks one font's table directory to its `name` table,
 * ReadFaceName picks a Windows Unicode full-name record in US English or Japanese from it, and
 * ReadFontFaces applies that to a single font or to each member of a collection. Names come out as
 * UTF-8.
 */
#include "hfedit/FontNameReader.h"

#include <optional>

namespace deskmate::hfedit {
namespace {

// Only a font header carrying this version is read; any other value gives no name.
constexpr std::uint32_t kVersion1 = 0x00010000;
constexpr std::uint32_t kCollectionTag = 0x74746366;  // "ttcf"
constexpr std::uint32_t kNameTag = 0x6E616D65;        // "name"
// The offset table header is 12 bytes; each table record is 16 bytes, with the tag at +0 and the
// offset at +8, and each name record is 12 bytes.
constexpr std::size_t kOffsetTableSize = 12;
constexpr std::size_t kTableRecordSize = 16;
constexpr std::size_t kNameRecordSize = 12;

// Big-endian reads that refuse anything past the end instead of reading it.
class Cursor {
  public:
    explicit Cursor(std::span<const std::uint8_t> data) : m_data(data) {}

    std::optional<std::uint16_t> U16(std::size_t at) const {
        if (!Fits(at, 2)) return std::nullopt;
        return static_cast<std::uint16_t>((m_data[at] << 8) | m_data[at + 1]);
    }
    std::optional<std::uint32_t> U32(std::size_t at) const {
        if (!Fits(at, 4)) return std::nullopt;
        return (std::uint32_t{m_data[at]} << 24) | (std::uint32_t{m_data[at + 1]} << 16) |
               (std::uint32_t{m_data[at + 2]} << 8) | std::uint32_t{m_data[at + 3]};
    }
    // Written as a subtraction so at + size can never wrap: at 10 in a 12-byte span, size 4 tests
    // 4 <= 2, which is false.
    bool Fits(std::size_t at, std::size_t size) const {
        return at <= m_data.size() && size <= m_data.size() - at;
    }
    // Only used after Fits has accepted the same range.
    std::span<const std::uint8_t> Bytes(std::size_t at, std::size_t size) const {
        return m_data.subspan(at, size);
    }

  private:
    std::span<const std::uint8_t> m_data;
};

// Encodes one code point as 1 to 4 UTF-8 bytes by its range, e.g. U+00E9 gives C3 A9; callers pass
// at most 0x10FFFF, the largest a surrogate pair yields.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16BE to UTF-8; an unpaired surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16BeToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = static_cast<char32_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        // A high surrogate followed by a low one joins with it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and both units are used. Before any other unit it becomes U+FFFD,
        // and that next unit is read again on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = static_cast<char32_t>((bytes[2 * i + 2] << 8) | bytes[2 * i + 3]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Offset of the `name` table of the font at `offset`, if it has one.
std::optional<std::size_t> NameTableOffset(const Cursor& in, std::size_t offset) {
    // `offset` points at one font's header: version at +0, table count at +4, table records from
    // +12.
    const auto version = in.U32(offset);
    if (!version || *version != kVersion1) return std::nullopt;
    const auto numTables = in.U16(offset + 4);
    if (!numTables) return std::nullopt;
    for (std::size_t i = 0; i < *numTables; ++i) {
        const std::size_t record = offset + kOffsetTableSize + i * kTableRecordSize;
        const auto tag = in.U32(record);
        if (!tag) return std::nullopt;  // the table directory runs past the end
        if (*tag == kNameTag) {
            const auto tableOffset = in.U32(record + 8);
            if (!tableOffset) return std::nullopt;
            // The first `name` record wins; its offset is not tested here, but every later read
            // through the Cursor is.
            return *tableOffset;
        }
    }
    return std::nullopt;
}

}  // namespace

// The name table keeps its record count at +2 and its string storage offset at +4, with records
// from +6; a string starts at table + storage offset + the record's own offset.
std::string ReadFaceName(std::span<const std::uint8_t> file, std::size_t offset,
                         std::uint16_t preferredLanguage) {
    const Cursor in(file);
    const auto table = NameTableOffset(in, offset);
    if (!table) return {};
    const auto count = in.U16(*table + 2);
    const auto stringOffset = in.U16(*table + 4);
    if (!count || !stringOffset) return {};
    std::string name;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t record = *table + 6 + i * kNameRecordSize;
        // A record list that runs past the end stops the search, keeping any name found so far.
        if (!in.Fits(record, kNameRecordSize)) break;
        const auto platform = *in.U16(record);
        const auto encoding = *in.U16(record + 2);
        const auto language = *in.U16(record + 4);
        const auto nameId = *in.U16(record + 6);
        const auto length = *in.U16(record + 8);
        const auto at = *in.U16(record + 10);
        // Only records with platform 3, encoding 1 and name ID 4 (the Windows Unicode full font
        // name) in one of the two languages are taken.
        if (platform != 3 || encoding != 1 || nameId != 4 ||
            (language != kLanguageUsEnglish && language != kLanguageJapanese)) {
            continue;
        }
        const std::size_t start = *table + *stringOffset + at;
        if (!in.Fits(start, length)) continue;  // a string outside the file is not taken
        name = Utf16BeToUtf8(in.Bytes(start, length));
        // Each accepted record overwrites `name`, so the result is the preferred-language name if
        // there is one, otherwise the last accepted name in the other language, and empty if none
        // was accepted.
        if (language == preferredLanguage) break;
    }
    return name;
}

// A file not starting with the collection tag is read as one font at offset 0; if it yields no
// name, the result is unusable and has no names.
FontFaces ReadFontFaces(std::span<const std::uint8_t> file, std::uint16_t preferredLanguage) {
    const Cursor in(file);
    FontFaces faces;
    const auto tag = in.U32(0);
    if (!tag) return faces;
    if (*tag != kCollectionTag) {
        std::string name = ReadFaceName(file, 0, preferredLanguage);
        if (name.empty()) return faces;
        faces.usable = true;
        faces.names.push_back(std::move(name));
        return faces;
    }
    // Collection header: version at +4, member count at +8, 4-byte member offsets from +12.
    faces.collection = true;
    const auto version = in.U32(4);
    const auto count = in.U32(8);
    if (!version || *version != kVersion1 || !count) return faces;
    // Each member needs a 4-byte offset in the file: a count beyond that cannot be honest, and
    // is refused before anything is reserved for it.
    if (!in.Fits(12, std::size_t{*count} * 4)) return faces;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < *count; ++i) {
        const auto memberOffset = in.U32(12 + i * 4);
        std::string name = ReadFaceName(file, *memberOffset, preferredLanguage);
        // One member without a name makes the whole collection unusable, with no names at all.
        if (name.empty()) return faces;
        names.push_back(std::move(name));
    }
    // A member count of zero leaves `names` empty, so the collection counts as unusable.
    faces.usable = !names.empty();
    if (faces.usable) faces.names = std::move(names);
    return faces;
}

}  // namespace deskmate::hfedit
