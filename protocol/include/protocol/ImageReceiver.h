#pragma once
// The image packet (reply to code 12) and an incremental receiver for it.
//
// The board sends the first 11 bytes (length, checksum, code 12, P0-P1, P2-P3, P4) as one USB
// transfer and the image bytes in the transfers that follow, at most 4096 bytes each. The
// checksum in byte 4 covers the whole packet, so it can only be checked once the last image byte
// has arrived.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace deskmate::protocol {

inline constexpr std::size_t kImageHeaderSize = 11;
inline constexpr std::size_t kMaxInTransfer = 4096;

struct ImageHeader {
    std::uint32_t length = 0;    // N = 6 + image bytes
    std::uint8_t checksum = 0;   // byte 4 as received
    std::uint16_t height = 0;    // P0-P1: lines (the V-8: number of groups)
    std::uint16_t width = 0;     // P2-P3: pixels per line (the V-8: bytes per group)
    std::uint8_t colorFlag = 0;  // P4: 1 colour (3-3-2), anything else grey

    bool IsColor() const { return colorFlag == 1; }
    // N counts the code and the five header parameters: a shorter N announces no image.
    bool LengthValid() const { return length >= 6; }
    std::uint32_t ImageBytes() const { return LengthValid() ? length - 6 : 0; }
};

// The header transfer's fields, read once for every receiver (the data sources, the scanner
// backend, the receiver below). Nothing unless the transfer holds the 11 header bytes and code
// 12; whether N and the geometry are acceptable stays the caller's judgement.
std::optional<ImageHeader> DecodeImageHeader(std::span<const std::uint8_t> transfer);

// Builds the 11-byte header transfer for `image` (used by the board simulator and by tests).
void BuildImageHeader(std::uint16_t height, std::uint16_t width, std::uint8_t colorFlag,
                      std::span<const std::uint8_t> image, std::uint8_t out[kImageHeaderSize]);
// The same from the image's size and byte sum, for a sender that keeps the sum with the image.
void BuildImageHeader(std::uint16_t height, std::uint16_t width, std::uint8_t colorFlag,
                      std::uint32_t imageBytes, std::uint8_t imageSum,
                      std::uint8_t out[kImageHeaderSize]);

// Where an image receiver puts the image bytes in its buffer: one after the other, or lines of
// `lineBytes` placed `stride` bytes apart, so that a caller can receive straight into the rows of
// a padded bitmap instead of copying the image a second time.
struct ImageLayout {
    std::size_t lineBytes = 0;  // 0: one after the other
    std::size_t stride = 0;
};

class ImageReceiver {
  public:
    enum class Status {
        Receiving,    // more image bytes expected
        Complete,     // every byte arrived and the checksum matched
        BadChecksum,  // every byte arrived but the checksum did not match; image dropped
        BadHeader,    // not an image header (too short, wrong code, N < 6)
        TooLarge,     // the image does not fit the caller's buffer; nothing written
        Overrun,      // a transfer carried more bytes than were still missing
        Idle,         // no image under way
    };

    // `buffer` receives the image bytes; it must outlive the reception. Owned by the caller.
    explicit ImageReceiver(std::span<std::uint8_t> buffer, ImageLayout layout = {})
        : m_buffer(buffer), m_layout(layout) {}

    // Starts a reception from the header transfer. Bytes after offset 10 in the same transfer
    // count as image bytes.
    Status Begin(std::span<const std::uint8_t> headerTransfer);

    // Appends one transfer of image bytes. An image completes as soon as all N - 6 bytes have
    // arrived (also when the last transfer is exactly 4096 bytes long).
    Status Append(std::span<const std::uint8_t> transfer);

    // Forgets any image under way.
    void Reset();

    bool Receiving() const { return m_status == Status::Receiving; }
    Status LastStatus() const { return m_status; }
    const ImageHeader& Header() const { return m_header; }
    std::uint32_t BytesReceived() const { return m_received; }
    std::uint32_t BytesMissing() const { return m_header.ImageBytes() - m_received; }
    // (image bytes received x 100) / N, as the acquisition window shows it; 100 when complete.
    int ProgressPercent() const;
    // The bytes received so far, with the one-after-the-other layout.
    std::span<const std::uint8_t> Image() const { return m_buffer.first(m_received); }

  private:
    Status Finish();
    std::size_t BufferBytesNeeded() const;
    void Place(std::span<const std::uint8_t> bytes);

    std::span<std::uint8_t> m_buffer;
    ImageLayout m_layout;
    ImageHeader m_header{};
    std::uint32_t m_received = 0;
    std::uint8_t m_runningSum = 0;
    Status m_status = Status::Idle;
};

const char* ImageStatusName(ImageReceiver::Status status);

}  // namespace deskmate::protocol
