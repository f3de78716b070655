/*
 * Frames protocol packets as a four-byte little-endian length N, a checksum byte, a code byte and
 * N-1 parameter bytes, so N counts the code and the parameters. BuildPacket lays out a frame and
 * fills its checksum last. CheckPacket validates a whole transfer against both its length and its
 * checksum; CheckReceivedBytes checks only the checksum and clamps the parameter view. The
 * checksum is an 8-bit sum of every byte except the checksum byte itself.
 */
#include "protocol/Packet.h"

#include <algorithm>

#include "protocol/ByteSum.h"
#include "protocol/ImageReceiver.h"

namespace deskmate::protocol {

// All summing goes through bytesum::Best; `running` lets sums be chained across separate pieces.
std::uint8_t SumBytes(std::span<const std::uint8_t> bytes, std::uint8_t running) {
    return bytesum::Best(bytes, running);
}

std::uint8_t PacketChecksum(std::span<const std::uint8_t> packet) {
    // With four bytes or fewer there is no checksum byte to skip, so every byte is summed.
    if (packet.size() <= 4) return SumBytes(packet);
    // Sums bytes 0-3 and then bytes 5 to the end, so the stored checksum never feeds into its own
    // value.
    return SumBytes(packet.subspan(5), SumBytes(packet.first(4)));
}

std::uint32_t ReadLe32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

std::uint16_t ReadLe16(const std::uint8_t* b) {
    // The bytes are promoted to int before the shift, and the result is truncated back to 16 bits.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

void WriteLe32(std::uint8_t* b, std::uint32_t v) {
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
    b[2] = static_cast<std::uint8_t>(v >> 16);
    b[3] = static_cast<std::uint8_t>(v >> 24);
}

void WriteLe16(std::uint8_t* b, std::uint16_t v) {
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}

// Example: params {1,2} give a length field of 3 (bytes 03 00 00 00), the code at byte 5, 01 02 at
// bytes 6-7, and an eight-byte packet.
std::vector<std::uint8_t> BuildPacket(std::uint8_t code, std::span<const std::uint8_t> params) {
    std::vector<std::uint8_t> packet(kFrameOverhead + 1 + params.size());
    WriteLe32(packet.data(), static_cast<std::uint32_t>(params.size() + 1));
    packet[5] = code;
    std::copy(params.begin(), params.end(), packet.begin() + 6);
    // The checksum must be written last, because PacketChecksum reads every other byte, and those
    // must already be final.
    packet[4] = PacketChecksum(packet);
    return packet;
}

std::vector<std::uint8_t> BuildPacket(Code code, std::initializer_list<std::uint8_t> params) {
    return BuildPacket(ToByte(code), std::span<const std::uint8_t>(params.begin(), params.size()));
}

std::vector<std::uint8_t> BuildDateTimeCommand(int year, int month, int day, int hour, int minute) {
    std::uint8_t params[6];
    // The year keeps only its low 16 bits; each of the other fields keeps only its low byte.
    WriteLe16(params, static_cast<std::uint16_t>(year));
    params[2] = static_cast<std::uint8_t>(month);
    params[3] = static_cast<std::uint8_t>(day);
    params[4] = static_cast<std::uint8_t>(hour);
    params[5] = static_cast<std::uint8_t>(minute);
    return BuildPacket(ToByte(Code::DateTime), params);
}

std::optional<FrameHead> ReadFrameHead(std::span<const std::uint8_t> transfer) {
    if (transfer.size() < kFrameHeadSize) return std::nullopt;
    return FrameHead{ReadLe32(transfer.data()), transfer[4], transfer[5]};
}

// The total transfer size a length field announces: N plus the length and checksum bytes, in 64
// bits.
std::uint64_t PacketSizeFromLengthField(std::span<const std::uint8_t, kLengthFieldSize> field) {
    return std::uint64_t{ReadLe32(field.data())} + kFrameOverhead;
}

PacketCheck CheckPacket(std::span<const std::uint8_t> transfer, PacketView* view) {
    const std::optional<FrameHead> head = ReadFrameHead(transfer);
    if (!head) return PacketCheck::TooShort;
    // Compare in 64 bits: a hostile N near 2^32 must not wrap around to the transfer size.
    if (std::uint64_t{head->length} + kFrameOverhead != transfer.size())
        return PacketCheck::LengthMismatch;
    if (PacketChecksum(transfer) != head->checksum) return PacketCheck::BadChecksum;
    if (view) {
        view->length = head->length;
        view->code = head->code;
        // The view points into the caller's transfer and stays valid only as long as that buffer
        // does.
        view->params = transfer.subspan(kFrameHeadSize);
    }
    return PacketCheck::Good;
}

PacketCheck CheckReceivedBytes(std::span<const std::uint8_t> transfer, PacketView* view) {
    const std::optional<FrameHead> head = ReadFrameHead(transfer);
    if (!head) return PacketCheck::TooShort;
    // Unlike CheckPacket, the length field is not compared with the transfer size; the checksum
    // covers whatever bytes arrived.
    if (PacketChecksum(transfer) != head->checksum) return PacketCheck::BadChecksum;
    if (view) {
        constexpr std::size_t kMaxParams = kMaxInTransfer - kFrameHeadSize;
        // A zero length field, where N-1 would underflow, claims no parameters.
        const std::size_t claimed = head->length > 0 ? head->length - 1 : 0;
        // The view never goes past the bytes present, past N-1 or past the largest transfer's
        // room: 20 bytes received with N = 5 give 4 parameters.
        const std::size_t count = std::min({transfer.size() - kFrameHeadSize, claimed, kMaxParams});
        view->length = head->length;
        view->code = head->code;
        view->params = transfer.subspan(kFrameHeadSize, count);
    }
    return PacketCheck::Good;
}

const char* PacketCheckName(PacketCheck check) {
    switch (check) {
        case PacketCheck::Good:
            return "good";
        case PacketCheck::TooShort:
            return "too short";
        case PacketCheck::LengthMismatch:
            return "length field disagrees with transfer";
        case PacketCheck::BadChecksum:
            return "bad checksum";
    }
    return "?";
}

}  // namespace deskmate::protocol
