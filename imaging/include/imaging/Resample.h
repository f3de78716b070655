#pragma once
// Smoothing resample of 24-bit images: the half size the marker search works on, and the way back
// to full size when the layers are composed.

#include <QImage>
#include <QSize>

namespace deskmate::imaging {

// Width and height each halved with truncation (a 5 x 3 image gives 2 x 1).
QSize HalfSize(QSize size);

// `image` (any depth; converted to 24-bit first) resampled to `size` with smoothing: shrinking
// averages the source area each target pixel covers (box filter), enlarging interpolates
// bilinearly. A null image or an empty size gives a null image.
QImage ResampleSmooth(const QImage& image, QSize size);

// ResampleSmooth to HalfSize(image.size()): each target pixel the mean of a 2 x 2 block.
QImage HalfSizeSmooth(const QImage& image);

}  // namespace deskmate::imaging
