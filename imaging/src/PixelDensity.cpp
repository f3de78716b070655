#include "imaging/PixelDensity.h"

#include <algorithm>
#include <cmath>

namespace deskmate::imaging {

PixelDensity ScannedDensity(int boardDotsPerInch, int boardSheetWidth, QSizeF scanned,
                            QSize output) {
    if (boardDotsPerInch <= 0 || boardSheetWidth <= 0 || scanned.width() <= 0 ||
        scanned.height() <= 0 || output.isEmpty()) {
        return {};
    }
    // High resolution scans at a whole multiple of the standard density; the received width,
    // a little wider for its padding to whole 32 columns, tells which multiple.
    const double factor = std::max(1.0, std::round(scanned.width() / boardSheetWidth));
    const double density = boardDotsPerInch * factor;
    return {static_cast<int>(std::lround(density * output.width() / scanned.width())),
            static_cast<int>(std::lround(density * output.height() / scanned.height()))};
}

}  // namespace deskmate::imaging
