/*
 * Sizes and centres the full-screen display from the sheet's height-to-width ratio. A width of
 * zero or less gives ratio 1.
 */
#include "projector/FullScreenLayout.h"

namespace deskmate::projector {

double FullScreenRatio(double scanWidth, double scanHeight, bool squeezeWideT30) {
    if (scanWidth <= 0) return 1.0;
    return squeezeWideT30 ? scanHeight / (scanWidth * 3 * 0.25) : scanHeight / scanWidth;
}

// Example: a 1920 x 1080 screen with r 0.75 gives height 1440, which is too tall. The result is
// width trunc(1920 * 1080 / 1440) = 1440 and height 1080.
QSize FullScreenDisplaySize(QSize screen, double r) {
    int width = screen.width();
    int height = static_cast<int>(width * r);
    if (height > screen.height() && height > 0) {
        width = static_cast<int>(static_cast<double>(width) * screen.height() / height);
        height = screen.height();
    }
    return {width, height};
}

QPoint CentredDisplay(QSize window, QSize display) {
    return {(window.width() - display.width()) / 2, (window.height() - display.height()) / 2};
}

}  // namespace deskmate::projector
