#pragma once
// Pasting one 24-bit image into another: opaque, or with pure white (255, 255, 255) as the
// transparent colour, which is how the T-30's bands and the projected layers are laid over the
// sheet. Both clip to the target; nothing outside it is touched.

#include <QImage>
#include <QPoint>

namespace deskmate::imaging {

// Copies every pixel of `source` into `target` (24-bit, converted if not) at `at`.
void PasteOpaque(QImage& target, const QImage& source, QPoint at);

// Copies the pixels of `source` that are not pure white into `target` at `at`.
void PasteWhiteTransparent(QImage& target, const QImage& source, QPoint at);

}  // namespace deskmate::imaging
