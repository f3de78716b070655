#pragma once
// The pixel memory of one received 24-bit sheet, shared by the whole image and by views of its
// row ranges (the T-30's header band, body and footer band). A view costs no copy: a sheet of
// 2000 x 3000 is 18 MB, and cutting it into three fresh images used to cost more time in page
// faults and copies than everything else after delivery together.
//
// The memory is written once through the writable image (the conversion); everything handed on
// is a read-only view, whole or rows, so writing to one through Qt copies it first (Qt's
// copy-on-write) and never changes what the others show. The memory lives as long as any image
// over it does.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>

namespace deskmate::image {

class SheetPixels {
  public:
    SheetPixels() = default;
    // Memory for a 24-bit image of `size` (uninitialised; bounded by the caller's reader). A
    // failed allocation leaves the object empty.
    explicit SheetPixels(QSize size);

    bool IsNull() const { return !m_bytes; }
    QSize Size() const { return m_size; }

    // The writable 24-bit image over the whole memory. Make it once per sheet and pass it on as
    // QImage copies: two images made here would not see each other's writes as shared.
    QImage Writable() const;

    // A read-only image over rows [first, first + count), clipped to the sheet; null when empty.
    QImage Rows(int first, int count) const;

  private:
    std::shared_ptr<std::uint8_t[]> m_bytes;
    QSize m_size;
    qsizetype m_stride = 0;
};

}  // namespace deskmate::image
