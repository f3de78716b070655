/*
 * Turns every pixel whose three channels all exceed kNearWhiteFloor into pure white, in place.
 */
#include "imaging/NearWhite.h"

#include <cstdint>

namespace deskmate::imaging {

void WhitenNearWhite(QImage& image) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_RGB888) {
        // The caller's image is replaced, so it comes back as RGB888.
        image = image.convertToFormat(QImage::Format_RGB888);
    }
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // One branch-free test per pixel keeps the loop vectorisable.
            const bool light =
                (p[0] > kNearWhiteFloor) & (p[1] > kNearWhiteFloor) & (p[2] > kNearWhiteFloor);
            // OR with 0xFF sets each channel to 255, while OR with 0 leaves it unchanged.
            const std::uint8_t mask = light ? 0xFF : 0x00;
            p[0] |= mask;
            p[1] |= mask;
            p[2] |= mask;
        }
    }
}

}  // namespace deskmate::imaging
