#pragma once
// Profile (ini) files as the boards' software has always read and written them:
//
//   [Section]
//   Key = Value
//
// Section and key names match without regard to (ASCII) case; blanks around names and values are
// dropped; a value wrapped in a pair of double quotes loses them; every other line is ignored but
// kept. The first matching section and, inside it, the first matching key count. A text value
// keeps at most kMaxValueBytes bytes (counted in the file's own encoding, never splitting a
// character).
//
// Files may be UTF-8 (with or without a byte-order mark) or Shift-JIS (code page 932); whatever
// the file holds, names and values cross this interface as UTF-8. A file that is valid UTF-8 is
// taken as UTF-8, any other as Shift-JIS. Writing keeps the file's encoding, its line endings and
// every line it does not change, byte for byte; a new file is UTF-8 without a byte-order mark.
//
// Not thread-safe: one object per thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace deskmate::platform {

enum class ProfileEncoding { Utf8, Utf8WithBom, ShiftJis };

// One key to set: UTF-8 names and value.
struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Outcome of a write; on failure `error` names the file and the reason.
struct ProfileWriteResult {
    bool ok = false;
    std::string error;
    explicit operator bool() const { return ok; }
};

// The integer rule of profile values: longer than two characters and starting with "0x" or "0X":
// the rest is hexadecimal (up to 32 bits, taken as signed); otherwise a decimal integer with
// optional sign that fits 32 bits. Anything else gives `fallback`.
std::int32_t ParseProfileInteger(std::string_view text, std::int32_t fallback);

class ProfileFile {
  public:
    static constexpr std::size_t kMaxValueBytes = 2047;
    // Profile files are a few kilobytes; a larger one is not one of ours and is neither parsed
    // nor rewritten (each line costs far more in memory than in the file).
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

    // Reads the file at once. A missing, unreadable or oversized file reads as empty: every key
    // missing.
    explicit ProfileFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }
    // Whether the file could be read when this object was made or last written.
    bool Exists() const { return m_content.exists; }
    ProfileEncoding Encoding() const { return m_content.encoding; }

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // The value cut to `maxBytes` (in the file's encoding, on a character boundary), or
    // `fallback` when the key is missing. A key that is present with nothing after "=" gives an
    // empty text, not the fallback.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback, std::size_t maxBytes = kMaxValueBytes) const;
    // ParseProfileInteger of the value; `fallback` for a missing key.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // A switch: nonzero integer is true.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // Sets the key, creating the file, the section (appended at the end) and the key (after the
    // section's last line) as needed. The file is read again first, under a lock that other
    // writers of the file take too, so changes others made since are kept. The file is written
    // beside and renamed into place; a file larger than kMaxFileBytes is not rewritten. A value
    // that would not read back as written (blanks at either end, or quotes at both) is written in
    // double quotes. Refused: empty names, line breaks anywhere, "=" in a key,
    // "]" in a section name, text a Shift-JIS file cannot hold. On failure the file is unchanged.
    ProfileWriteResult WriteString(std::string_view section, std::string_view key,
                                   std::string_view value);
    ProfileWriteResult WriteInteger(std::string_view section, std::string_view key,
                                    std::int32_t value);
    // Sets several keys in one read and one write of the file, by the rules of WriteString: all
    // of them, or none when one is refused.
    ProfileWriteResult WriteStrings(std::span<const ProfileEntry> entries);

  private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string raw;  // bytes as in the file, without the line end
        std::string end;  // "\r\n", "\n" or "" (last line without one)
        LineKind kind = LineKind::Other;
        std::string name;   // section or key name, UTF-8, trimmed
        std::string value;  // key lines: the value, UTF-8, trimmed, quotes dropped, not cut
    };
    struct Content {
        bool exists = false;
        ProfileEncoding encoding = ProfileEncoding::Utf8;
        std::vector<Line> lines;
        bool changed = false;  // lines differ from what was read
    };

    static std::optional<Content> Load(const std::filesystem::path& path, std::string* error);
    static Content Parse(std::string_view bytes);
    static void Classify(Line& line, ProfileEncoding encoding);
    static std::string Serialize(const Content& content);
    static std::optional<std::size_t> FindSection(const Content& content, std::string_view section);
    static std::optional<std::size_t> FindKey(const Content& content, std::size_t sectionLine,
                                              std::string_view key);
    // Why `entry` cannot be written to any file, or empty.
    static std::string Refusal(const ProfileEntry& entry);
    // Sets `entry` in `content`; what went wrong, or empty.
    static std::string Apply(Content& content, const ProfileEntry& entry);
    const Line* FindKeyLine(std::string_view section, std::string_view key) const;

    std::filesystem::path m_path;
    Content m_content;
};

}  // namespace deskmate::platform
