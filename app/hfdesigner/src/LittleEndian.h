/*
 * Reads and writes unsigned 16- and 32-bit values least significant byte first through raw
 * pointers, and appends them to a byte vector after growing it.
 */
#pragma once
// Little-endian numbers, as the file record, the component stream and BMP images store them.
// Callers check the bounds.

#include <cstdint>
#include <vector>

namespace deskmate::hfdesigner {

inline std::uint16_t GetU16(const std::uint8_t* at) {
    // Each byte is promoted to int before shifting, so bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t GetU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline void PutU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    // The vector grows first, then the value fills its last two bytes; AppendU32 does the same
    // with four.
    out.resize(out.size() + 2);
    PutU16(out.data() + out.size() - 2, v);
}

inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    PutU32(out.data() + out.size() - 4, v);
}

}  // namespace deskmate::hfdesigner
