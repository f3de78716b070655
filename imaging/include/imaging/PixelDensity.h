#pragma once
// How finely a sheet was scanned, as the JPEG and PNG files record it for other programs (their
// print size, a PDF made from them, an OCR's font sizes).

#include <QSize>
#include <QSizeF>

namespace deskmate::imaging {

// Dots per inch across and down; zero when nobody knows, and then the files say nothing.
struct PixelDensity {
    int across = 0;
    int down = 0;

    bool Known() const { return across > 0 && down > 0; }
    bool operator==(const PixelDensity&) const = default;
};

// The density of an image made from a scan of the board: the board's own density (its device
// information, for a sheet `boardSheetWidth` wide at standard resolution) times the whole factor
// the `scanned` image was taken at, scaled by how `output` was resampled from it (the wide
// T-30's squeeze makes the columns coarser). Unknown when any of it is missing.
PixelDensity ScannedDensity(int boardDotsPerInch, int boardSheetWidth, QSizeF scanned,
                            QSize output);

}  // namespace deskmate::imaging
