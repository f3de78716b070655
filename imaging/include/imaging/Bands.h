#pragma once
// Cutting horizontal bands out of a received sheet: the T-30's header band, body and footer band.

#include <QImage>

namespace deskmate::imaging {

// A 24-bit copy of rows [firstRow, firstRow + rowCount) of `image`, full width. The range is
// clipped to the image; an empty range gives a null image.
QImage CutRows(const QImage& image, int firstRow, int rowCount);

}  // namespace deskmate::imaging
