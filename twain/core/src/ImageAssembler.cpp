#include "twain/ImageAssembler.h"

#include <new>

#include "twain/ScanBitmap.h"

namespace deskmate::twain {

using protocol::ImageReceiver;

void ImageAssembler::SetBoard(std::uint8_t modelCode, bool rotatedLayout) {
    std::lock_guard lock(m_boardMutex);
    m_board = {modelCode, rotatedLayout};
}

bool ImageAssembler::Fits(const protocol::ImageHeader& header) const {
    return m_model.v8 ? V8ImageFits(header.height, header.width, header.ImageBytes())
                      : R30ImageFits(m_imageBoard.modelCode, header.width, header.height,
                                     header.ImageBytes());
}

ImageAssembler::Step ImageAssembler::Begin(std::span<const std::uint8_t> transfer) {
    Reset();
    {
        // Both values of one hand-over, kept for the whole image: a bitmap prepared for one
        // layout must not be finished by the other.
        std::lock_guard lock(m_boardMutex);
        m_imageBoard = m_board;
    }
    const std::optional<protocol::ImageHeader> decoded = protocol::DecodeImageHeader(transfer);
    if (!decoded) return {Outcome::Refused};
    const protocol::ImageHeader& header = *decoded;
    if (!header.LengthValid() || !Fits(header)) return {Outcome::Refused};

    // Where lines are bitmap rows the bytes go straight into the bitmap: one copy of the image
    // instead of two. Without the memory for it, the image buffer as ever, and the bitmap once
    // the last byte is there.
    LineBitmap bitmap = !m_model.v8
                            ? PrepareR30Bitmap(header.width, header.height, header.IsColor())
                        : m_imageBoard.rotated
                            ? PrepareV8RotatedBitmap(header.height, header.width, header.IsColor())
                            : LineBitmap{};
    if (!bitmap.image.Empty()) {
        m_bitmap = std::move(bitmap.image);
        const std::size_t stride = m_bitmap.Stride();
        m_receiver.emplace(std::span<std::uint8_t>(m_bitmap.Row(0), stride * m_bitmap.Height()),
                           protocol::ImageLayout{bitmap.lineBytes, stride});
    } else {
        // The image's own size, which Fits has held to the largest a board sends: a small image
        // does not cost the whole ten megabytes.
        const std::size_t bytes = header.ImageBytes();
        m_buffer.reset(new (std::nothrow) std::uint8_t[bytes]);
        if (!m_buffer) return {Outcome::Dropped};
        m_receiver.emplace(std::span<std::uint8_t>(m_buffer.get(), bytes));
    }
    const ImageReceiver::Status status = m_receiver->Begin(transfer);
    if (status == ImageReceiver::Status::Receiving) {
        return {Outcome::Receiving, m_receiver->ProgressPercent()};
    }
    return Finish(status);
}

ImageAssembler::Step ImageAssembler::Append(std::span<const std::uint8_t> transfer) {
    if (!m_receiver) return {Outcome::Refused};
    const ImageReceiver::Status status = m_receiver->Append(transfer);
    if (status == ImageReceiver::Status::Receiving) {
        return {Outcome::Receiving, m_receiver->ProgressPercent()};
    }
    return Finish(status);
}

ImageAssembler::Step ImageAssembler::Finish(ImageReceiver::Status status) {
    Step step{Outcome::Refused, 100};
    if (status == ImageReceiver::Status::Complete) {
        const protocol::ImageHeader& h = m_receiver->Header();
        if (!m_bitmap.Empty()) {
            step.image = std::move(m_bitmap);
        } else if (m_model.v8) {
            step.image = BuildV8Bitmap(m_receiver->Image(), h.height, h.width, h.IsColor(),
                                       m_imageBoard.rotated);
        } else {
            step.image = BuildR30Bitmap(m_receiver->Image(), h.width, h.height, h.IsColor());
        }
        step.outcome = step.image.Empty() ? Outcome::NotBuilt : Outcome::Built;
    }
    Reset();
    return step;
}

void ImageAssembler::Reset() {
    m_receiver.reset();
    m_buffer.reset();
    m_bitmap = DibImage{};
}

}  // namespace deskmate::twain
