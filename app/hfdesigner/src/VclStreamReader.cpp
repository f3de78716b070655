/*
 * Reads the binary component stream from a borrowed span by advancing m_pos. Every byte read
 * passes through ReadBytes, which checks the remaining length first, and every failure throws
 * VclStreamError with an offset, usually where the failing value began. The typed readers take a
 * tag through ReadValueType and then read the payload its tag selects. Spans returned by ReadBytes
 * and ReadBinary point into the input, so the input must outlive them.
 */
#include "VclStreamReader.h"

#include <QString>

#include "LittleEndian.h"

namespace deskmate::hfdesigner {
namespace {

std::string ValueTypeText(std::uint8_t tag) {
    return "value type " + std::to_string(tag);
}

}  // namespace

// The offset reported here is the current position, after anything already consumed.
void VclStreamReader::Fail(const std::string& message) const {
    Fail(message, m_pos);
}

void VclStreamReader::Fail(const std::string& message, std::size_t offset) const {
    throw VclStreamError(message, offset);
}

std::span<const std::uint8_t> VclStreamReader::ReadBytes(std::size_t count) {
    // The request is compared against the bytes left instead of adding it to m_pos, so a huge
    // count taken from the stream cannot wrap. m_pos only ever advances after such a check, so the
    // subtraction cannot underflow.
    if (count > m_data.size() - m_pos) {
        Fail("stream read error: " + std::to_string(count) + " bytes needed, " +
             std::to_string(m_data.size() - m_pos) + " left");
    }
    auto bytes = m_data.subspan(m_pos, count);
    m_pos += count;
    return bytes;
}

std::uint8_t VclStreamReader::ReadU8() {
    return ReadBytes(1)[0];
}

std::uint32_t VclStreamReader::ReadU32() {
    return GetU32(ReadBytes(4).data());
}

void VclStreamReader::ReadSignature() {
    // The start is saved so an error points at the signature itself rather than past it.
    const std::size_t at = m_pos;
    auto sig = ReadBytes(4);
    if (sig[0] != 'T' || sig[1] != 'P' || sig[2] != 'F' || sig[3] != '0') {
        Fail("invalid stream format: no \"TPF0\" signature", at);
    }
}

std::string VclStreamReader::ReadShortString() {
    // A length byte of 0 yields an empty string, which ReadSet treats as its terminator.
    const std::uint8_t length = ReadU8();
    auto bytes = ReadBytes(length);
    return std::string(bytes.begin(), bytes.end());
}

bool VclStreamReader::EndOfList() {
    if (AtEnd()) {
        Fail("stream read error: the stream ends inside a list");
    }
    // Only a zero byte is consumed; any other byte is left for the caller to read as a value.
    if (m_data[m_pos] == 0) {
        ++m_pos;
        return true;
    }
    return false;
}

VclValue VclStreamReader::ReadValueType() {
    const std::uint8_t tag = ReadU8();
    // Tags above vaDouble (21) are rejected, and m_pos - 1 points back at the tag byte.
    if (tag > static_cast<std::uint8_t>(VclValue::vaDouble)) {
        Fail("invalid stream format: unknown " + ValueTypeText(tag), m_pos - 1);
    }
    return static_cast<VclValue>(tag);
}

// The byte is neither consumed nor range-checked here.
VclValue VclStreamReader::PeekValueType() const {
    if (AtEnd()) {
        Fail("stream read error: a value is missing");
    }
    return static_cast<VclValue>(m_data[m_pos]);
}

std::int32_t VclStreamReader::ReadInteger() {
    const std::size_t at = m_pos;
    switch (ReadValueType()) {
        case VclValue::vaInt8:
            // The sign comes from the 8-bit cast, so byte 0xFF gives -1.
            return static_cast<std::int8_t>(ReadU8());
        case VclValue::vaInt16: {
            return static_cast<std::int16_t>(GetU16(ReadBytes(2).data()));
        }
        case VclValue::vaInt32:
            return static_cast<std::int32_t>(ReadU32());
        case VclValue::vaInt64: {
            // The low word comes first. For example, two words of 0xFFFFFFFF make -1, which is in
            // range and accepted.
            const std::uint64_t low = ReadU32();
            const std::uint64_t high = ReadU32();
            const auto value = static_cast<std::int64_t>(low | (high << 32));
            if (value < INT32_MIN || value > INT32_MAX) {
                Fail("invalid property value: 64-bit integer out of range", at);
            }
            return static_cast<std::int32_t>(value);
        }
        default:
            Fail("invalid property value: an integer was expected", at);
    }
}

std::string VclStreamReader::ReadString() {
    const std::size_t at = m_pos;
    switch (ReadValueType()) {
        case VclValue::vaString:
            return ReadShortString();
        case VclValue::vaLString:
        case VclValue::vaUTF8String: {
            const std::uint32_t length = ReadU32();
            auto bytes = ReadBytes(length);
            return std::string(bytes.begin(), bytes.end());
        }
        case VclValue::vaWString: {
            const std::uint32_t chars = ReadU32();
            // The character count is checked before it is doubled, so the byte count cannot
            // overflow and the u16string is never sized beyond the data that remains.
            if (chars > (m_data.size() - m_pos) / 2) {
                Fail("stream read error: wide string runs past the end of the stream");
            }
            auto bytes = ReadBytes(static_cast<std::size_t>(chars) * 2);
            std::u16string wide(chars, u'\0');
            for (std::size_t i = 0; i < chars; ++i) {
                // Each UTF-16 code unit is stored little-endian, low byte first.
                wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            }
            return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()))
                .toStdString();
        }
        default:
            Fail("invalid property value: a string was expected", at);
    }
}

std::string VclStreamReader::ReadIdent() {
    const std::size_t at = m_pos;
    if (ReadValueType() != VclValue::vaIdent) {
        Fail("invalid property value: an identifier was expected", at);
    }
    return ReadShortString();
}

bool VclStreamReader::ReadBoolean() {
    const std::size_t at = m_pos;
    switch (ReadValueType()) {
        case VclValue::vaTrue:
            return true;
        case VclValue::vaFalse:
            return false;
        default:
            Fail("invalid property value: a boolean was expected", at);
    }
}

std::vector<std::string> VclStreamReader::ReadSet() {
    const std::size_t at = m_pos;
    if (ReadValueType() != VclValue::vaSet) {
        Fail("invalid property value: a set was expected", at);
    }
    std::vector<std::string> members;
    for (;;) {
        // Members are short strings read until an empty one; a set with no members is just the tag
        // and a zero byte.
        std::string member = ReadShortString();
        if (member.empty()) {
            return members;
        }
        members.push_back(std::move(member));
    }
}

std::span<const std::uint8_t> VclStreamReader::ReadBinary() {
    const std::size_t at = m_pos;
    if (ReadValueType() != VclValue::vaBinary) {
        Fail("invalid property value: binary data was expected", at);
    }
    const std::uint32_t length = ReadU32();
    // The result is a view into the input, not a copy.
    return ReadBytes(length);
}

}  // namespace deskmate::hfdesigner
