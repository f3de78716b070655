/*
 * Keeps the security page's per-layout keep choice and encrypted block in a profile file through
 * platform::ProfileFile, with the block as 80 uppercase hex digits. Storing first makes sure the
 * file exists with mode 0600, then writes both keys of the layout's section. Reading needs the
 * keep key and a well-formed block. The cipher key falls back to kDefaultLockKey.
 */
#include "settings/PasswordStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/ProfileFile.h"

namespace deskmate::settings {

namespace fs = std::filesystem;

namespace {

constexpr char kKeepValue[] = "string";
constexpr char kBlockValue[] = "pwd";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes two uppercase digits per byte, high nibble first: 0x3C becomes "3C".
std::string ToHex(const LockBlock& block) {
    std::string text;
    text.reserve(block.size() * 2);
    for (std::uint8_t byte : block) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Either case is accepted. Anything but exactly 80 digits, or any non-hex character, gives nothing
// rather than a partial block.
std::optional<LockBlock> FromHex(const std::string& text) {
    if (text.size() != kLockBlockSize * 2) return std::nullopt;
    LockBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        block[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return block;
}

}  // namespace

// T30, and any value outside the three listed, ends on the Qsfpw4 section.
std::string PasswordStore::SectionFor(LockLayout layout) {
    switch (layout) {
        case LockLayout::V8:
            return "Software\\Qsfpw2";
        case LockLayout::R30:
            return "Software\\Qsfpw3";
        case LockLayout::T30:
            break;
    }
    return "Software\\Qsfpw4";
}

std::string PasswordStore::PrepareOwnerOnly() const {
    std::error_code error;
    fs::create_directories(m_path.parent_path(), error);
    // The parent directory is made first so that open can create the file; this error names the
    // directory.
    if (error) return m_path.parent_path().string() + ": " + error.message();
    // Created 0600, or an existing file narrowed to its owner, before anything is written: the
    // writer keeps an existing file's permission bits.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return m_path.string() + ": " + std::strerror(errno);
    const int changed = ::fchmod(fd, 0600);
    // errno is saved before close can change it, so the message reports fchmod's failure.
    const int savedErrno = errno;
    ::close(fd);
    if (changed != 0) return m_path.string() + ": " + std::strerror(savedErrno);
    return {};
}

std::string PasswordStore::StorePasswordRecord(LockLayout layout, bool keep,
                                               const LockBlock& block) const {
    // Nothing is written when the file cannot be made owner-only.
    if (std::string error = PrepareOwnerOnly(); !error.empty()) return error;
    const std::string section = SectionFor(layout);
    const platform::ProfileEntry entries[] = {
        {section, kKeepValue, keep ? "true" : "false"},
        {section, kBlockValue, ToHex(block)},
    };
    platform::ProfileFile file(m_path);
    const platform::ProfileWriteResult result = file.WriteStrings(entries);
    // A true result means written; otherwise its error text is returned.
    return result ? std::string() : result.error;
}

std::optional<PasswordStore::Stored> PasswordStore::Read(LockLayout layout) const {
    const platform::ProfileFile file(m_path);
    const std::string section = SectionFor(layout);
    // The keep key's presence decides whether anything is stored, but a missing or malformed block
    // still gives nothing. Any keep text but "true" reads as false.
    if (!file.HasKey(section, kKeepValue)) return std::nullopt;
    const auto block = FromHex(file.ReadString(section, kBlockValue, ""));
    if (!block) return std::nullopt;
    return Stored{file.ReadString(section, kKeepValue, "") == "true", *block};
}

std::string PasswordStore::CipherKey() const {
    return platform::ProfileFile(m_path).ReadString("Security", "LockKey", kDefaultLockKey);
}

}  // namespace deskmate::settings
