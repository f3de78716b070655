#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace deskmate::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at `pos`, or 0 when it is malformed.
std::size_t WellFormedLength(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;   // overlong
        if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;   // overlong
        if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (pos + length > s.size()) return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
    }
    return length;
}

std::uint32_t CodePointAt(std::string_view s, std::size_t pos, std::size_t length) {
    const auto b0 = static_cast<std::uint8_t>(s[pos]);
    if (length == 1) return b0;
    std::uint32_t cp = b0 & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<std::uint8_t>(s[pos + i]) & 0x3F);
    }
    return cp;
}

class Converter {
  public:
    Converter(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; stops at the first sequence it cannot convert. Returns the
    // number of input bytes consumed; the output is appended to `out`.
    std::size_t Convert(std::string_view in, std::string& out) {
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_handle, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, sizeof buffer - outLeft);
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) break;
        }
        // Flush any shift state; code page 932 has none, but this keeps the handle reusable.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        return in.size() - inLeft;
    }

  private:
    iconv_t m_handle = reinterpret_cast<iconv_t>(-1);
};

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = WellFormedLength(bytes, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = WellFormedLength(bytes, pos);
        if (length == 0) {
            out += kReplacement;
            ++pos;
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::string DecodeShiftJis(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Converter converter("UTF-8", "CP932");
    if (!converter.Valid()) return SanitizeUtf8(bytes);
    while (!bytes.empty()) {
        const std::size_t used = converter.Convert(bytes, out);
        bytes.remove_prefix(used);
        if (!bytes.empty()) {
            // A byte that starts no valid character: mark it and go on with the next one.
            out += kReplacement;
            bytes.remove_prefix(1);
        }
    }
    return out;
}

std::optional<std::string> EncodeShiftJis(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) return std::nullopt;
    Converter converter("CP932", "UTF-8");
    if (!converter.Valid()) return std::nullopt;
    std::string out;
    if (converter.Convert(utf8, out) != utf8.size()) return std::nullopt;
    // Code page 932 gives some characters the code of a neighbour (the yen sign that of the
    // backslash, the wave dash that of the full-width tilde): such text would read back changed.
    if (DecodeShiftJis(out) != utf8) return std::nullopt;
    return out;
}

std::size_t Utf8SequenceLength(std::string_view utf8, std::size_t pos) {
    const std::size_t length = WellFormedLength(utf8, pos);
    return length == 0 ? 1 : length;
}

std::size_t ShiftJisLength(std::string_view utf8, std::size_t pos) {
    const std::size_t length = WellFormedLength(utf8, pos);
    if (length == 0) return 1;
    const std::uint32_t cp = CodePointAt(utf8, pos, length);
    // ASCII and the half-width katakana block are single bytes in code page 932.
    if (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F)) return 1;
    return 2;
}

}  // namespace deskmate::platform
