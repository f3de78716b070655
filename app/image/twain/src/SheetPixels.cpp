#include "image/SheetPixels.h"

#include <algorithm>
#include <new>

namespace deskmate::image {
namespace {

using Bytes = std::shared_ptr<std::uint8_t[]>;

// The views keep the memory alive through a copy of the shared pointer handed to Qt's clean-up.
void ReleaseBytes(void* info) {
    delete static_cast<Bytes*>(info);
}

}  // namespace

SheetPixels::SheetPixels(QSize size) {
    if (size.isEmpty()) return;
    // Rows padded to four bytes, as Qt pads its own images: QImage wants them so aligned.
    const qsizetype stride = (qsizetype(size.width()) * 3 + 3) & ~qsizetype(3);
    // Not zeroed: every byte is written by the conversion before it is read.
    std::uint8_t* raw = new (std::nothrow) std::uint8_t[std::size_t(stride) * size.height()];
    if (raw == nullptr) return;
    m_bytes = Bytes(raw);
    m_size = size;
    m_stride = stride;
}

QImage SheetPixels::Writable() const {
    if (IsNull()) return {};
    return QImage(m_bytes.get(), m_size.width(), m_size.height(), m_stride, QImage::Format_RGB888,
                  ReleaseBytes, new Bytes(m_bytes));
}

QImage SheetPixels::Rows(int first, int count) const {
    const int from = std::clamp(first, 0, m_size.height());
    const int to = std::clamp(first + std::max(count, 0), from, m_size.height());
    if (IsNull() || to == from) return {};
    const std::uint8_t* start = m_bytes.get() + std::size_t(m_stride) * std::size_t(from);
    return QImage(start, m_size.width(), to - from, m_stride, QImage::Format_RGB888, ReleaseBytes,
                  new Bytes(m_bytes));
}

}  // namespace deskmate::image
