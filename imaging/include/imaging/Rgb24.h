#pragma once
// Every image the board's data sources deliver (8-bit palette, grey, 1-bit, 32-bit) becomes the
// one form the rest of the program works on: 24-bit RGB, three bytes a pixel, rows padded by Qt.

#include <QImage>

namespace deskmate::imaging {

// A 24-bit (QImage::Format_RGB888) copy of `image`, whatever its depth and palette. A null image
// gives a null image. An image already 24-bit is copied as it is (pixels are never shared).
QImage ToRgb24(const QImage& image);

// The same conversion written into `target`, a 24-bit image of `image`'s size whose pixels the
// caller owns (an image over memory shared with views of its rows). Rows [cleanFirst,
// cleanFirst + cleanCount) get the near-white clean-up (see NearWhite.h) in the same pass: on a
// palette sheet it is done on the 256 colours instead of the millions of pixels. False, and
// `target` untouched, when the sizes or the target's format do not match.
bool ConvertToRgb24(const QImage& image, QImage& target, int cleanFirst = 0, int cleanCount = 0);

}  // namespace deskmate::imaging
