#include "twain/ImageAssembler.h"

#include <new>

#include "protocol/Packet.h"
#include "twain/ScanBitmap.h"

namespace deskmate::twain {

using protocol::ImageReceiver;

void ImageAssembler::SetBoard(std::uint8_t modelCode, bool rotatedLayout) {
    m_modelCode = modelCode;
    m_rotated = rotatedLayout;
}

bool ImageAssembler::Fits(const protocol::ImageHeader& header) const {
    return m_model.v8 ? V8ImageFits(header.height, header.width, header.ImageBytes())
                      : R30ImageFits(m_modelCode, header.width, header.height, header.ImageBytes());
}

ImageAssembler::Step ImageAssembler::Begin(std::span<const std::uint8_t> transfer) {
    Reset();
    if (transfer.size() < protocol::kImageHeaderSize) return {Outcome::Refused};
    // The fields are read here only to judge the geometry; the receiver reads them again.
    protocol::ImageHeader header;
    header.length = protocol::ReadLe32(transfer.data());
    header.height = protocol::ReadLe16(transfer.data() + 6);
    header.width = protocol::ReadLe16(transfer.data() + 8);
    if (header.length < 6 || !Fits(header)) return {Outcome::Refused};

    m_buffer.reset(new (std::nothrow) std::uint8_t[kImageBufferSize]);
    if (!m_buffer) return {Outcome::Dropped};
    m_receiver.emplace(std::span<std::uint8_t>(m_buffer.get(), kImageBufferSize));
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
        step.image =
            m_model.v8
                ? BuildV8Bitmap(m_receiver->Image(), h.height, h.width, h.IsColor(), m_rotated)
                : BuildR30Bitmap(m_receiver->Image(), h.width, h.height, h.IsColor());
        step.outcome = step.image.Empty() ? Outcome::NotBuilt : Outcome::Built;
    }
    Reset();
    return step;
}

void ImageAssembler::Reset() {
    m_receiver.reset();
    m_buffer.reset();
}

}  // namespace deskmate::twain
