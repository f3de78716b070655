#pragma once
// Receives the image packet transfer by transfer and builds the bitmap when the last byte is
// there. Runs on the transport's listening thread: it is the only writer of the reception
// state. The board's model code and layout flag come from the window's thread (SetBoard), under
// the assembler's lock; an image takes them once, at its header, and is built by them whatever
// the window hands over before its last byte.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "protocol/ImageReceiver.h"
#include "twain/DibImage.h"
#include "twain/SourceModel.h"

namespace deskmate::twain {

class ImageAssembler {
  public:
    enum class Outcome {
        Receiving,  // more transfers expected; `progress` is current
        Built,      // all bytes there, sums agree: `image` holds the bitmap
        NotBuilt,   // all bytes there but the bitmap's memory could not be had: nothing delivered
        Refused,    // a bad packet: unusable header or geometry, sums differ, too many bytes
        Dropped,    // the image buffer could not be had: the header is dropped
    };
    struct Step {
        Step(Outcome o = Outcome::Receiving, int p = 0) : outcome(o), progress(p) {}
        Outcome outcome = Outcome::Receiving;
        int progress = 0;  // (bytes received x 100) / N
        DibImage image;
    };

    explicit ImageAssembler(const SourceModel& model) : m_model(model) {}

    // From the device-information reply. Any thread.
    void SetBoard(std::uint8_t modelCode, bool rotatedLayout);

    bool Receiving() const { return m_receiver.has_value(); }
    // The header transfer (code 12). Receiving unless the image is refused or dropped.
    Step Begin(std::span<const std::uint8_t> transfer);
    // A further transfer while receiving.
    Step Append(std::span<const std::uint8_t> transfer);
    // Forgets an image under way (the buffer is released).
    void Reset();

  private:
    struct Board {
        std::uint8_t modelCode = 0;
        bool rotated = false;
    };

    bool Fits(const protocol::ImageHeader& header) const;
    Step Finish(protocol::ImageReceiver::Status status);

    const SourceModel& m_model;
    mutable std::mutex m_boardMutex;
    Board m_board;       // as the window last handed it over; under m_boardMutex
    Board m_imageBoard;  // the image under way's, taken at its header (listening thread)
    DibImage m_bitmap;   // receiving straight into the bitmap
    std::unique_ptr<std::uint8_t[]> m_buffer;  // or into the image buffer
    std::optional<protocol::ImageReceiver> m_receiver;
};

}  // namespace deskmate::twain
