#pragma once
// Flattens a document's items into the two pictures the board prints.

#include <QImage>

#include "hfdesigner/HfDocument.h"

namespace deskmate::hfdesigner {

struct Strips {
    QImage header;  // 1500 x 140, RGB32
    QImage footer;  // 1500 x 50, RGB32
};

// Composes both strips from white, items back to front (list order): images, lines and
// backgrounds resampled to their size in dots and drawn opaque; text at its picture's own size
// with white transparent, kept inside the strip; date items not drawn. Then each strip is
// reduced to an 8-bit palette. Needs no GUI application.
Strips RenderStrips(const HfDocument& document);

// Reduces `image` to at most 256 colours: unchanged when it has no more, otherwise mapped to the
// 3-3-2 palette the board prints with error diffusion. Returns an indexed 8-bit image.
QImage ReduceColors(const QImage& image);

}  // namespace deskmate::hfdesigner
