/*
 * Copies a range of rows out of an image into a new 24-bit image that owns its pixels, converting
 * the source first when it is not already 24-bit.
 */
#include "imaging/Bands.h"

#include <algorithm>
#include <cstring>

#include "imaging/Rgb24.h"

namespace deskmate::imaging {

QImage CutRows(const QImage& image, int firstRow, int rowCount) {
    // The range is clamped to the image: firstRow -5 with rowCount 10 on 100 rows gives rows 0 to
    // 4. A range wholly outside gives a null image.
    const int first = std::clamp(firstRow, 0, image.height());
    const int last = std::clamp(firstRow + std::max(rowCount, 0), first, image.height());
    if (image.isNull() || last == first) return {};
    const QImage source = image.format() == QImage::Format_RGB888
                              ? image
                              : image.convertToFormat(QImage::Format_RGB888);
    QImage band(source.width(), last - first, QImage::Format_RGB888);
    const std::size_t rowBytes = std::size_t(source.width()) * 3;
    for (int y = first; y < last; ++y) {
        std::memcpy(band.scanLine(y - first), source.constScanLine(y), rowBytes);
    }
    return band;
}

}  // namespace deskmate::imaging
