/*
 * Builds and parses the header of a SendImage transfer, and reassembles the image that follows it
 * into a buffer while keeping a running 8-bit byte sum. Begin resets all state, checks the header,
 * seeds the sum from every header byte except the checksum byte, and passes any image bytes in the
 * first transfer to Append. Append copies each later transfer, either packed or line by line with
 * a stride, and calls Finish once the announced length is reached. Finish compares the sum with
 * the header's checksum, and m_status makes Append a no-op after an error or after completion.
 */
#include "protocol/ImageReceiver.h"

#include <algorithm>
#include <cstring>

#include "protocol/ByteSum.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::protocol {

void BuildImageHeader(std::uint16_t height, std::uint16_t width, std::uint8_t colorFlag,
                      std::span<const std::uint8_t> image, std::uint8_t out[kImageHeaderSize]) {
    // Sums the image in one pass, so that the header's checksum byte covers both the header and
    // the image.
    BuildImageHeader(height, width, colorFlag, static_cast<std::uint32_t>(image.size()),
                     SumBytes(image), out);
}

void BuildImageHeader(std::uint16_t height, std::uint16_t width, std::uint8_t colorFlag,
                      std::uint32_t imageBytes, std::uint8_t imageSum,
                      std::uint8_t out[kImageHeaderSize]) {
    // The length field counts the code byte, height, width and colour flag (six bytes) plus the
    // image: a 1000-byte image gives 1006.
    WriteLe32(out, imageBytes + 6);
    out[4] = 0;
    out[5] = ToByte(Code::SendImage);
    WriteLe16(out + 6, height);
    WriteLe16(out + 8, width);
    out[10] = colorFlag;
    // Sums bytes 0-3 and 5 to the end of the header, leaving out the checksum byte itself, then
    // adds the image sum with 8-bit wraparound: a header sum of 0xF0 plus an image sum of 0x20
    // stores 0x10.
    const std::uint8_t headerSum =
        SumBytes(std::span<const std::uint8_t>(out + 5, kImageHeaderSize - 5),
                 SumBytes(std::span<const std::uint8_t>(out, 4)));
    out[4] = static_cast<std::uint8_t>(headerSum + imageSum);
}

std::optional<ImageHeader> DecodeImageHeader(std::span<const std::uint8_t> transfer) {
    const std::optional<FrameHead> head = ReadFrameHead(transfer);
    // A transfer shorter than the full image header is rejected even when its frame head alone is
    // readable.
    if (!head || head->code != ToByte(Code::SendImage) || transfer.size() < kImageHeaderSize) {
        return std::nullopt;
    }
    ImageHeader header;
    header.length = head->length;
    header.checksum = head->checksum;
    header.height = ReadLe16(transfer.data() + 6);
    header.width = ReadLe16(transfer.data() + 8);
    header.colorFlag = transfer[10];
    return header;
}

ImageReceiver::Status ImageReceiver::Begin(std::span<const std::uint8_t> transfer) {
    Reset();
    const std::optional<ImageHeader> header = DecodeImageHeader(transfer);
    // The header is checked before it is stored, so a rejected header leaves m_header as Reset
    // cleared it.
    if (!header || !header->LengthValid()) return m_status = Status::BadHeader;
    m_header = *header;
    // BufferBytesNeeded includes the padding between lines, so a strided layout needs more room
    // than the image bytes alone.
    if (BufferBytesNeeded() > m_buffer.size()) return m_status = Status::TooLarge;

    // Seeds the running sum the same way BuildImageHeader sums the header, again leaving out the
    // checksum byte at offset 4.
    m_runningSum = SumBytes(transfer.subspan(5, kImageHeaderSize - 5), SumBytes(transfer.first(4)));
    m_status = Status::Receiving;
    // Image bytes packed after the header in the same transfer go through Append, which may
    // already finish the image.
    if (transfer.size() > kImageHeaderSize) return Append(transfer.subspan(kImageHeaderSize));
    // An empty image is complete at once, so its checksum must equal the header sum alone.
    if (m_header.ImageBytes() == 0) return Finish();
    return m_status;
}

ImageReceiver::Status ImageReceiver::Append(std::span<const std::uint8_t> transfer) {
    if (m_status != Status::Receiving) return m_status;
    if (transfer.size() > BytesMissing()) {
        // A board never sends past the announced length; keep nothing of a packet that does.
        m_received = 0;
        return m_status = Status::Overrun;
    }
    // The packed layout copies and sums in one pass; the strided layout places the bytes by line
    // and sums them separately.
    if (m_layout.lineBytes == 0) {
        m_runningSum = bytesum::CopyAndSum(m_buffer.data() + m_received, transfer, m_runningSum);
    } else {
        Place(transfer);
        m_runningSum = SumBytes(transfer, m_runningSum);
    }
    m_received += static_cast<std::uint32_t>(transfer.size());
    if (BytesMissing() == 0) return Finish();
    return m_status;
}

std::size_t ImageReceiver::BufferBytesNeeded() const {
    const std::size_t bytes = m_header.ImageBytes();
    if (m_layout.lineBytes == 0) return bytes;
    // Rounds up to whole lines: 1000 bytes at 300 bytes a line with a 320-byte stride need 4
    // lines, which is 1280 bytes.
    const std::size_t lines = (bytes + m_layout.lineBytes - 1) / m_layout.lineBytes;
    return lines * m_layout.stride;
}

void ImageReceiver::Place(std::span<const std::uint8_t> bytes) {
    if (m_layout.lineBytes == 0) {
        std::memcpy(m_buffer.data() + m_received, bytes.data(), bytes.size());
        return;
    }
    std::size_t line = m_received / m_layout.lineBytes;
    std::size_t column = m_received % m_layout.lineBytes;
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), m_layout.lineBytes - column);
        std::memcpy(m_buffer.data() + line * m_layout.stride + column, bytes.data(), n);
        bytes = bytes.subspan(n);
        ++line;
        column = 0;
    }
}

ImageReceiver::Status ImageReceiver::Finish() {
    // Complete only when the 8-bit running sum equals the header's checksum byte; otherwise
    // BadChecksum.
    m_status = m_runningSum == m_header.checksum ? Status::Complete : Status::BadChecksum;
    return m_status;
}

void ImageReceiver::Reset() {
    m_header = {};
    m_received = 0;
    m_runningSum = 0;
    m_status = Status::Idle;
}

int ImageReceiver::ProgressPercent() const {
    if (m_status == Status::Complete) return 100;
    if (m_header.length == 0) return 0;
    // Progress is measured against the length field, which includes the six non-image bytes, so it
    // stays below 100 until Complete. For example, 1000 of 1006 gives 99. The value is widened to
    // 64 bits so that m_received * 100 cannot overflow.
    return static_cast<int>(std::uint64_t{m_received} * 100 / m_header.length);
}

const char* ImageStatusName(ImageReceiver::Status status) {
    switch (status) {
        case ImageReceiver::Status::Receiving:
            return "receiving";
        case ImageReceiver::Status::Complete:
            return "complete";
        case ImageReceiver::Status::BadChecksum:
            return "bad checksum";
        case ImageReceiver::Status::BadHeader:
            return "bad header";
        case ImageReceiver::Status::TooLarge:
            return "image larger than the buffer";
        case ImageReceiver::Status::Overrun:
            return "more bytes than announced";
        case ImageReceiver::Status::Idle:
            return "idle";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

}  // namespace deskmate::protocol
