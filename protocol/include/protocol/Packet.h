#pragma once
// The packet frame: N (32-bit little-endian), checksum, code, N - 1 parameter bytes.
// The whole packet is N + 5 bytes; the checksum is the byte sum of everything but itself.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "protocol/Codes.h"

namespace deskmate::protocol {

inline constexpr std::size_t kFrameOverhead = 5;  // length field + checksum byte

// Byte sum modulo 256 of `bytes`, continuing from `running`.
std::uint8_t SumBytes(std::span<const std::uint8_t> bytes, std::uint8_t running = 0);

// Checksum of a packet held in `packet` (offsets 0-3 and 5 onwards; byte 4 is skipped).
std::uint8_t PacketChecksum(std::span<const std::uint8_t> packet);

// Reads the 32-bit little-endian value at `offset`; the caller guarantees 4 bytes are there.
std::uint32_t ReadLe32(const std::uint8_t* bytes);
std::uint16_t ReadLe16(const std::uint8_t* bytes);
void WriteLe32(std::uint8_t* bytes, std::uint32_t value);
void WriteLe16(std::uint8_t* bytes, std::uint16_t value);

// Builds a whole packet (commands from the PC and replies from the board alike).
std::vector<std::uint8_t> BuildPacket(std::uint8_t code, std::span<const std::uint8_t> params);
std::vector<std::uint8_t> BuildPacket(Code code, std::initializer_list<std::uint8_t> params = {});

// The date-and-time set command (code 18): year little-endian, month, day, hour, minute.
std::vector<std::uint8_t> BuildDateTimeCommand(int year, int month, int day, int hour, int minute);

enum class PacketCheck {
    Good,
    TooShort,        // fewer than 6 bytes: no code to dispatch on
    LengthMismatch,  // the transfer is not exactly N + 5 bytes
    BadChecksum,
};

// A checked packet; `params` points into the transfer it was made from.
struct PacketView {
    std::uint32_t length = 0;  // N
    std::uint8_t code = 0;
    std::span<const std::uint8_t> params;  // N - 1 bytes

    // Parameter i, or `fallback` when the packet is too short to carry it.
    std::uint8_t Param(std::size_t i, std::uint8_t fallback = 0) const {
        return i < params.size() ? params[i] : fallback;
    }
};

// The main application's rule: one completed IN transfer is one packet, good when its size is
// exactly N + 5 and the checksum matches. `view` is filled only for a good packet.
PacketCheck CheckPacket(std::span<const std::uint8_t> transfer, PacketView* view = nullptr);

const char* PacketCheckName(PacketCheck check);

}  // namespace deskmate::protocol
