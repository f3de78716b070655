#pragma once
// The packet frame: N (32-bit little-endian), checksum, code, N - 1 parameter bytes.
// The whole packet is N + 5 bytes; the checksum is the byte sum of everything but itself.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "protocol/Codes.h"

namespace deskmate::protocol {

inline constexpr std::size_t kFrameOverhead = 5;  // length field + checksum byte
inline constexpr std::size_t kLengthFieldSize = 4;
// The length field, the checksum and the code: what a transfer must carry to be a frame at all.
inline constexpr std::size_t kFrameHeadSize = kFrameOverhead + 1;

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

// The head of a frame as it arrived, unchecked: the one place that knows where N, the checksum
// and the code sit. A receiver that must route a transfer before it can check it (the image
// packet is checked only once its last transfer is in) looks at the code here.
struct FrameHead {
    std::uint32_t length = 0;  // N
    std::uint8_t checksum = 0;
    std::uint8_t code = 0;
};

// Nothing when the transfer is too short to carry a code.
std::optional<FrameHead> ReadFrameHead(std::span<const std::uint8_t> transfer);
// The whole packet's size (N + 5) from its length field, kLengthFieldSize bytes; 64 bits so that
// a hostile N cannot wrap.
std::uint64_t PacketSizeFromLengthField(std::span<const std::uint8_t, kLengthFieldSize> field);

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

// The data sources' rule: more than 5 bytes and the checksum over the bytes received matches
// (never LengthMismatch); the parameters are those the length field claims and the transfer
// carries, at most one IN transfer's worth. `view` is filled only for a good packet.
PacketCheck CheckReceivedBytes(std::span<const std::uint8_t> transfer, PacketView* view = nullptr);

const char* PacketCheckName(PacketCheck check);

}  // namespace deskmate::protocol
