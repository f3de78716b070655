/*
 * Appends stream values to a caller-owned vector that the writer holds by reference, so the vector
 * must outlive it. Apart from the signature, the end marker and raw bytes, each value is a tag
 * byte followed by its payload, with integers little-endian, which is the layout VclStreamReader
 * expects.
 */
#include "VclStreamWriter.h"

#include <algorithm>
#include <limits>

#include "LittleEndian.h"

namespace deskmate::hfdesigner {

void VclStreamWriter::WriteSignature() {
    // Writes four bytes with no length byte or terminator, matching ReadSignature.
    WriteRaw(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("TPF0"), 4));
}

void VclStreamWriter::WriteShortString(std::string_view text) {
    // Text longer than 255 bytes is cut to its first 255 bytes so that the length still fits in
    // one byte.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    m_out.push_back(static_cast<std::uint8_t>(length));
    m_out.insert(m_out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void VclStreamWriter::WriteInteger(std::int32_t value) {
    // The smallest form that holds the value is chosen. For example, 100 becomes tag 2 and 0x64,
    // while 200 becomes tag 3 and C8 00.
    if (value >= std::numeric_limits<std::int8_t>::min() &&
        value <= std::numeric_limits<std::int8_t>::max()) {
        Tag(VclValue::vaInt8);
        m_out.push_back(static_cast<std::uint8_t>(value));
    } else if (value >= std::numeric_limits<std::int16_t>::min() &&
               value <= std::numeric_limits<std::int16_t>::max()) {
        Tag(VclValue::vaInt16);
        AppendU16(m_out, static_cast<std::uint16_t>(value));
    } else {
        Tag(VclValue::vaInt32);
        WriteU32(static_cast<std::uint32_t>(value));
    }
}

void VclStreamWriter::WriteString(std::string_view text) {
    // Exactly 255 bytes still uses the short form; from 256 bytes on, a 32-bit length is written.
    if (text.size() <= 255) {
        Tag(VclValue::vaString);
        WriteShortString(text);
    } else {
        Tag(VclValue::vaLString);
        WriteU32(static_cast<std::uint32_t>(text.size()));
        m_out.insert(m_out.end(), text.begin(), text.end());
    }
}

void VclStreamWriter::WriteIdent(std::string_view ident) {
    Tag(VclValue::vaIdent);
    WriteShortString(ident);
}

void VclStreamWriter::WriteBoolean(bool value) {
    Tag(value ? VclValue::vaTrue : VclValue::vaFalse);
}

void VclStreamWriter::WriteSet(std::span<const std::string_view> members) {
    Tag(VclValue::vaSet);
    for (std::string_view member : members) {
        WriteShortString(member);
    }
    // The empty short string is a single zero byte, which is where ReadSet stops.
    WriteShortString({});
}

void VclStreamWriter::WriteBinary(std::span<const std::uint8_t> bytes) {
    Tag(VclValue::vaBinary);
    // The length is cast to 32 bits, the width ReadBinary reads back.
    WriteU32(static_cast<std::uint32_t>(bytes.size()));
    WriteRaw(bytes);
}

void VclStreamWriter::WriteEndOfList() {
    // A lone zero byte, the same value as vaNull, which EndOfList recognises and consumes.
    m_out.push_back(0);
}

void VclStreamWriter::WriteRaw(std::span<const std::uint8_t> bytes) {
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
}

void VclStreamWriter::WriteU32(std::uint32_t value) {
    AppendU32(m_out, value);
}

}  // namespace deskmate::hfdesigner
