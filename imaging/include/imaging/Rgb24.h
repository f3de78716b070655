#pragma once
// Every image the board's data sources deliver (8-bit palette, grey, 1-bit, 32-bit) becomes the
// one form the rest of the program works on: 24-bit RGB, three bytes a pixel, rows padded by Qt.

#include <QImage>

namespace deskmate::imaging {

// A 24-bit (QImage::Format_RGB888) copy of `image`, whatever its depth and palette. A null image
// gives a null image. An image already 24-bit is copied as it is (pixels are never shared).
QImage ToRgb24(const QImage& image);

}  // namespace deskmate::imaging
