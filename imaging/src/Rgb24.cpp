#include "imaging/Rgb24.h"

namespace deskmate::imaging {

QImage ToRgb24(const QImage& image) {
    if (image.isNull()) return {};
    if (image.format() == QImage::Format_RGB888) return image.copy();
    // Qt's conversion handles every depth and palette (1, 8 bit indexed, grey, 16, 32 bit); the
    // alpha of a 32-bit source is dropped as a bitmap from a scanner has none that counts.
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace deskmate::imaging
