#pragma once
// Bounded reader of the VCL binary component stream. Every length is checked against the bytes
// that remain before anything is read or allocated. Errors throw VclStreamError, which never
// leaves this library: the file functions turn it into their result.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "VclStreamWriter.h"

namespace deskmate::hfdesigner {

class VclStreamError : public std::runtime_error {
  public:
    VclStreamError(const std::string& message, std::size_t offset)
        : std::runtime_error(message), m_offset(offset) {}
    std::size_t Offset() const { return m_offset; }

  private:
    std::size_t m_offset = 0;
};

class VclStreamReader {
  public:
    explicit VclStreamReader(std::span<const std::uint8_t> data) : m_data(data) {}

    std::size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

    void ReadSignature();
    std::string ReadShortString();
    // True and consumes the marker when the next byte ends a list (properties, children, set).
    bool EndOfList();
    VclValue ReadValueType();
    VclValue PeekValueType() const;

    // Integer forms: 8, 16, 32 and (when it fits) 64 bits.
    std::int32_t ReadInteger();
    // String forms: short, long, wide (as UTF-8) and UTF-8.
    std::string ReadString();
    std::string ReadIdent();
    bool ReadBoolean();
    std::vector<std::string> ReadSet();
    std::span<const std::uint8_t> ReadBinary();

    std::uint8_t ReadU8();
    std::uint32_t ReadU32();
    std::span<const std::uint8_t> ReadBytes(std::size_t count);

    [[noreturn]] void Fail(const std::string& message) const;
    [[noreturn]] void Fail(const std::string& message, std::size_t offset) const;

  private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

}  // namespace deskmate::hfdesigner
