#pragma once
// Writer of the VCL binary component stream ("TPF0" form data), the form of each item record.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace deskmate::hfdesigner {

// Value type tags of the stream.
enum class VclValue : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

class VclStreamWriter {
  public:
    explicit VclStreamWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void WriteSignature();
    // Length byte and at most 255 bytes (names, class names, identifiers).
    void WriteShortString(std::string_view text);
    void WriteInteger(std::int32_t value);    // smallest of the 8-, 16- and 32-bit forms
    void WriteString(std::string_view text);  // short form up to 255 bytes, long form beyond
    void WriteIdent(std::string_view ident);
    void WriteBoolean(bool value);
    void WriteSet(std::span<const std::string_view> members);
    void WriteBinary(std::span<const std::uint8_t> bytes);
    void WriteEndOfList();
    void WriteRaw(std::span<const std::uint8_t> bytes);
    void WriteU32(std::uint32_t value);

  private:
    void Tag(VclValue value) { m_out.push_back(static_cast<std::uint8_t>(value)); }

    std::vector<std::uint8_t>& m_out;
};

}  // namespace deskmate::hfdesigner
