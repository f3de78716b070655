/*
 * Loads a profile file through ReadUserFile (capped at kMaxFileBytes), picks its encoding, and
 * splits it into lines that keep their raw bytes and line end, each classified as section, key or
 * other with a UTF-8 name and value. Readers search these lines in memory: the first matching
 * section, then the first matching key before the next header. A write checks every entry, takes a
 * lock file beside the target, loads the file again and applies each entry to that fresh copy. It
 * serializes and replaces the file only when something changed, then adopts the copy as the
 * object's state. Lines the write does not touch go out as their raw bytes.
 */
#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/FileWriter.h"
#include "platform/TextEncoding.h"
#include "platform/UserFile.h"

namespace deskmate::platform {
namespace {

// Parse strips this mark and records Utf8WithBom, and Serialize puts it back, so it never appears
// inside a line.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A carriage return left at a line's end (a file cut after it, or an old Mac line end) is
// blank too, so the reader and the writer see the same names in such a line.
constexpr std::string_view kBlanks = " \t\r";

// Returns a view into `text` and copies nothing; empty or all-blank text gives an empty view, and
// " a b\r" gives "a b".
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Folds only ASCII letters; bytes of multibyte UTF-8 are at least 0x80 and pass unchanged, so "Ä"
// and "ä" stay different names.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

// A lone `"` is not quoted, because both ends must be separate characters.
bool IsQuoted(std::string_view value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// Cuts `value` to at most `limit` bytes as the file stores it, on a character boundary.
std::string CutValue(std::string value, ProfileEncoding encoding, std::size_t limit) {
    // Walks whole UTF-8 characters and adds up the bytes each takes in the file's encoding. With
    // limit 4 and "aあい", Shift-JIS counts 1+2 = 3 and then 5 for い, and UTF-8 counts 1+3 = 4 and
    // then 7; both cut to "aあ".
    std::size_t stored = 0;
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t utf8Length = Utf8SequenceLength(value, pos);
        const std::size_t fileLength =
            encoding == ProfileEncoding::ShiftJis ? ShiftJisLength(value, pos) : utf8Length;
        if (stored + fileLength > limit) {
            value.resize(pos);
            break;
        }
        stored += fileLength;
        pos += utf8Length;
    }
    return value;
}

// Wraps a value only when Classify would otherwise change it on reading: " x" becomes "\" x\"" and
// reads back " x", and "\"a\"" becomes "\"\"a\"\"" and reads back "\"a\"". An empty value stays
// bare.
std::string Quoted(std::string_view value) {
    const bool needsQuotes =
        !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                           kBlanks.find(value.back()) != std::string_view::npos || IsQuoted(value));
    return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

std::string Describe(const std::filesystem::path& path, const std::string& what) {
    return "Cannot write " + path.string() + ": " + what;
}

// An exclusive lock for one read-modify-write of a file, held on a hidden lock file beside it
// (the file itself is replaced by each write, so a lock on it would not last). A link is
// followed first, so every writer of the same file meets on the same lock.
class UpdateLock {
  public:
    // Reports a failure through `error` and still leaves the object safe to destroy. For
    // "/dir/app.ini" the lock is "/dir/.app.ini.lock"; O_NOFOLLOW refuses a lock file that is
    // itself a link, and 0666 is reduced by the umask.
    UpdateLock(const std::filesystem::path& requested, std::string& error) {
        std::error_code ec;
        std::filesystem::path path = requested;
        if (std::filesystem::is_symlink(path, ec))
            path = std::filesystem::weakly_canonical(path, ec);
        const std::filesystem::path lock =
            path.parent_path() / ("." + path.filename().string() + ".lock");
        m_fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0) {
            error = "cannot create the lock file beside it: " + std::string(std::strerror(errno));
            return;
        }
        // Blocks until the other writer's lock is closed; an interrupted wait is simply started
        // again.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = "cannot lock it: " + std::string(std::strerror(errno));
                return;
            }
        }
    }
    ~UpdateLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

  private:
    int m_fd = -1;
};

}  // namespace

// The hex branch adds digits in 64 bits and gives up as soon as the value passes 32 bits, so it
// never overflows; "0x80000000" gives -2147483648. A bare "0x" is too short for this branch, and
// the decimal branch rejects its 'x'.
std::int32_t ParseProfileInteger(std::string_view text, std::int32_t fallback) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        for (const char c : text.substr(2)) {
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return fallback;
            }
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > std::numeric_limits<std::uint32_t>::max()) return fallback;
        }
        // Eight hex digits cover the whole 32-bit word: 0xFFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return fallback;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return fallback;
        value = value * 10 + (c - '0');
        // Allows a magnitude up to 2^31 so that "-2147483648" parses; the same digits without a
        // minus sign are refused below.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return fallback;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return fallback;
    return static_cast<std::int32_t>(value);
}

// Load is given no error string here: on failure the object keeps a default Content (not existing,
// UTF-8, no lines), so every read gives its fallback.
ProfileFile::ProfileFile(std::filesystem::path path) : m_path(std::move(path)) {
    if (auto content = Load(m_path, nullptr)) m_content = std::move(*content);
}

std::optional<ProfileFile::Content> ProfileFile::Load(const std::filesystem::path& path,
                                                      std::string* error) {
    const UserFileBytes file = ReadUserFile(path, kMaxFileBytes);
    // A missing file counts as success with no lines, so a write can go on and create it; a file
    // that is unreadable, too large or not a regular file returns nullopt with the reason.
    if (file.status == UserFileBytes::Status::Missing) return Content{};
    if (!file.Ok()) {
        if (error) *error = file.error;
        return std::nullopt;
    }
    Content content = Parse(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    content.exists = true;
    return content;
}

ProfileFile::Content ProfileFile::Parse(std::string_view bytes) {
    Content content;
    // A byte-order mark settles UTF-8 even when later bytes are invalid; Classify then reads such
    // bytes as U+FFFD. Otherwise one invalid byte anywhere makes the whole file Shift-JIS.
    if (bytes.starts_with(kBom)) {
        content.encoding = ProfileEncoding::Utf8WithBom;
        bytes.remove_prefix(kBom.size());
    } else {
        content.encoding = IsValidUtf8(bytes) ? ProfileEncoding::Utf8 : ProfileEncoding::ShiftJis;
    }
    // Line ends are safe to look for in the raw bytes: no Shift-JIS trail byte is below 0x40.
    while (!bytes.empty()) {
        Line line;
        // A final piece without '\n' gets an empty end, and a file ending in "\n" gets no empty
        // last line. A '\r' that does not come right before '\n' stays in `raw`, where Trim treats
        // it as blank.
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            line.raw = bytes;
            bytes = {};
        } else {
            const bool crlf = newline > 0 && bytes[newline - 1] == '\r';
            line.raw = bytes.substr(0, crlf ? newline - 1 : newline);
            line.end = crlf ? "\r\n" : "\n";
            bytes.remove_prefix(newline + 1);
        }
        Classify(line, content.encoding);
        content.lines.push_back(std::move(line));
    }
    return content;
}

void ProfileFile::Classify(Line& line, ProfileEncoding encoding) {
    // Only `name` and `value` are decoded; `raw` keeps the file's bytes, so an unchanged line is
    // written back exactly as it was read.
    const std::string text =
        encoding == ProfileEncoding::ShiftJis ? DecodeShiftJis(line.raw) : SanitizeUtf8(line.raw);
    const std::string_view trimmed = Trim(text);
    line.kind = LineKind::Other;
    line.name.clear();
    line.value.clear();
    if (trimmed.empty()) return;
    if (trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        line.kind = LineKind::Section;
        // Without ']' the name runs to the end of the line, and text after ']' is ignored, so "[
        // Main ] ;x" names "Main".
        line.name = Trim(trimmed.substr(1, close == std::string_view::npos ? close : close - 1));
        return;
    }
    // The split is at the first '=', so a value may hold '=': `K = "a=b "` gives the name "K" and
    // the value "a=b ".
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return;
    line.kind = LineKind::Key;
    line.name = Trim(trimmed.substr(0, equals));
    std::string_view value = Trim(trimmed.substr(equals + 1));
    if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
    line.value = value;
}

std::string ProfileFile::Serialize(const Content& content) {
    std::string out;
    if (content.encoding == ProfileEncoding::Utf8WithBom) out += kBom;
    for (const Line& line : content.lines) {
        out += line.raw;
        out += line.end;
    }
    return out;
}

std::optional<std::size_t> ProfileFile::FindSection(const Content& content,
                                                    std::string_view section) {
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const Line& line = content.lines[i];
        if (line.kind == LineKind::Section && SameName(line.name, section)) return i;
    }
    return std::nullopt;
}

// Stops at the next header of any name, so keys under a later repeat of the same section are never
// found.
std::optional<std::size_t> ProfileFile::FindKey(const Content& content, std::size_t sectionLine,
                                                std::string_view key) {
    for (std::size_t i = sectionLine + 1; i < content.lines.size(); ++i) {
        const Line& line = content.lines[i];
        if (line.kind == LineKind::Section) break;
        if (line.kind == LineKind::Key && SameName(line.name, key)) return i;
    }
    return std::nullopt;
}

const ProfileFile::Line* ProfileFile::FindKeyLine(std::string_view section,
                                                  std::string_view key) const {
    const auto sectionLine = FindSection(m_content, section);
    if (!sectionLine) return nullptr;
    const auto keyLine = FindKey(m_content, *sectionLine, key);
    return keyLine ? &m_content.lines[*keyLine] : nullptr;
}

bool ProfileFile::HasSection(std::string_view section) const {
    return FindSection(m_content, section).has_value();
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKeyLine(section, key) != nullptr;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback, std::size_t maxBytes) const {
    const Line* line = FindKeyLine(section, key);
    if (!line) return std::string(fallback);
    // The limit applies to the returned copy only; the stored value stays whole.
    return CutValue(line->value, m_content.encoding, maxBytes);
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
    const Line* line = FindKeyLine(section, key);
    if (!line) return fallback;
    return ParseProfileInteger(CutValue(line->value, m_content.encoding, kMaxValueBytes), fallback);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // A missing key, and a value that is not a number, both yield the fallback passed in as 1 or
    // 0.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

ProfileWriteResult ProfileFile::WriteInteger(std::string_view section, std::string_view key,
                                             std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

ProfileWriteResult ProfileFile::WriteString(std::string_view section, std::string_view key,
                                            std::string_view value) {
    const ProfileEntry entry{std::string(section), std::string(key), std::string(value)};
    return WriteStrings(std::span(&entry, 1));
}

// These rules hold for any file; whether Shift-JIS can hold the text is checked later, in Apply. A
// key starting with '[' would read back as a section header.
std::string ProfileFile::Refusal(const ProfileEntry& entry) {
    const auto hasLineBreak = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    const std::string_view trimmedSection = Trim(entry.section);
    const std::string_view trimmedKey = Trim(entry.key);
    if (trimmedSection.empty() || trimmedKey.empty()) return "empty section or key name";
    if (hasLineBreak(entry.section) || hasLineBreak(entry.key) || hasLineBreak(entry.value) ||
        trimmedKey.find('=') != std::string_view::npos ||
        trimmedSection.find(']') != std::string_view::npos || trimmedKey.front() == '[') {
        return "a name or value holds a character the file cannot hold";
    }
    if (!IsValidUtf8(entry.section) || !IsValidUtf8(entry.key) || !IsValidUtf8(entry.value)) {
        return "text is not valid UTF-8";
    }
    return {};
}

std::string ProfileFile::Apply(Content& content, const ProfileEntry& entry) {
    const std::string_view trimmedSection = Trim(entry.section);
    const std::string_view trimmedKey = Trim(entry.key);
    const std::string_view value = entry.value;
    // Encodes the text for the file and then classifies it, so the new line carries the same name
    // and value a later read would find.
    const auto makeLine = [&](const std::string& text) -> std::optional<Line> {
        std::optional<std::string> raw = text;
        if (content.encoding == ProfileEncoding::ShiftJis) raw = EncodeShiftJis(text);
        if (!raw) return std::nullopt;
        Line line;
        line.raw = std::move(*raw);
        Classify(line, content.encoding);
        return line;
    };
    // New lines take the file's own line end; a new file gets plain "\n".
    std::string lineEnd = "\n";
    // Taken from the first line that has an end.
    for (const Line& line : content.lines) {
        if (!line.end.empty()) {
            lineEnd = line.end;
            break;
        }
    }

    // Built before the section search, and written as "Key=Value" without blanks around '='.
    auto keyLine = makeLine(std::string(trimmedKey) + "=" + Quoted(value));
    if (!keyLine) return "the text cannot be stored in Shift-JIS";

    const auto sectionLine = FindSection(content, trimmedSection);
    if (sectionLine) {
        if (const auto existing = FindKey(content, *sectionLine, trimmedKey)) {
            Line& line = content.lines[*existing];
            // Already reads back as asked: leave the line alone (readers that write every value
            // back would otherwise rewrite the file on every start).
            if (line.value == value) return {};
            keyLine->end = line.end;
            line = std::move(*keyLine);
        } else {
            // After the section's last non-blank line, before the blank lines that part it from
            // the next section.
            std::size_t last = *sectionLine;
            // With the lines [A], x=1, "" and [B], `last` is 1, and the new key goes to index 2,
            // ahead of the blank line.
            for (std::size_t i = *sectionLine + 1; i < content.lines.size(); ++i) {
                if (content.lines[i].kind == LineKind::Section) break;
                if (!Trim(content.lines[i].raw).empty()) last = i;
            }
            // The last line of a file without a final newline gets one, so the new line does not
            // run onto it.
            if (content.lines[last].end.empty()) content.lines[last].end = lineEnd;
            keyLine->end = lineEnd;
            content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                 std::move(*keyLine));
        }
    } else {
        auto header = makeLine("[" + std::string(trimmedSection) + "]");
        if (!header) return "the text cannot be stored in Shift-JIS";
        if (!content.lines.empty() && content.lines.back().end.empty()) {
            content.lines.back().end = lineEnd;
        }
        header->end = lineEnd;
        keyLine->end = lineEnd;
        content.lines.push_back(std::move(*header));
        content.lines.push_back(std::move(*keyLine));
    }
    // Stays false when every entry already matched, so WriteStrings writes nothing.
    content.changed = true;
    return {};
}

ProfileWriteResult ProfileFile::WriteStrings(std::span<const ProfileEntry> entries) {
    // Every entry is checked before the lock is taken, so a refused entry leaves the file
    // untouched.
    for (const ProfileEntry& entry : entries) {
        if (const std::string refusal = Refusal(entry); !refusal.empty()) {
            return {false, Describe(m_path, refusal)};
        }
    }

    // Read, change and replace under the lock, so that two writers never both start from the
    // same old file and one of them loses its change; what others wrote before stays.
    std::string lockError;
    // Held until return, covering the reload, the changes and the replacement.
    const UpdateLock lock(m_path, lockError);
    if (!lockError.empty()) return {false, Describe(m_path, lockError)};
    std::string loadError;
    auto loaded = Load(m_path, &loadError);
    if (!loaded) return {false, Describe(m_path, loadError)};
    Content content = std::move(*loaded);
    // Entries change only the local copy, so an error partway through discards the earlier ones
    // too and leaves both the file and m_content as they were.
    for (const ProfileEntry& entry : entries) {
        if (const std::string error = Apply(content, entry); !error.empty()) {
            return {false, Describe(m_path, error)};
        }
    }
    // Even when nothing is written, m_content takes the fresh copy, so changes other writers made
    // become visible to this object.
    if (content.changed) {
        const std::string error = ReplaceFileContents(m_path, Serialize(content));
        // The writer's error is passed on unchanged, without Describe.
        if (!error.empty()) return {false, error};
        content.exists = true;
        content.changed = false;
    }
    m_content = std::move(content);
    return {true, {}};
}

}  // namespace deskmate::platform
