#pragma once
// The captured projector screen laid into the quadrilateral where the projection lies on the
// sheet. Forward mapping: every source pixel is painted twice (at its target point and the row
// below) into a canvas about twice the source's size, gaps of one column are closed with the
// pixel before, and the canvas is resampled once to the quadrilateral's size. That avoids holes
// without inverting the mapping per pixel. Runs on the calling thread (the GUI thread in the
// application), optionally with one helper thread.

#include <QImage>
#include <QPoint>
#include <array>
#include <functional>

namespace deskmate::imaging {

// Corners relative to the quadrilateral's own origin: 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left.
using Quad = std::array<QPoint, 4>;

// Called with 0 ... 100 while a long warp runs (may pump messages).
using WarpProgress = std::function<void(int percent)>;

// `source` (any depth) warped into `quad`. An axis-parallel rectangle is a smoothing resample to
// its size; any other shape is mapped row by row between the points its left and right edges
// reach. A null source, or a quadrilateral of no width or height, gives a null image. With
// `threads` 2 a helper thread makes the lower half of the target rows and the calling thread the
// upper half (the result is the same byte for byte); progress is reported on the calling thread.
QImage WarpIntoQuad(const QImage& source, const Quad& quad, const WarpProgress& progress = {},
                    int threads = 1);

}  // namespace deskmate::imaging
