#pragma once
// What one scan hands the image window: the body to show and, on a T-30 printing its header and
// footer, the bands and the whole received image they were cut from.

#include <QImage>

namespace deskmate::imagewin {

struct ReceivedSheet {
    QImage body;           // already cleaned of near-white on the T-30
    QImage header;         // with bands only
    QImage footer;         // with bands only
    QImage whole;          // with bands, or in projection mode at high resolution
    double scanWidth = 0;  // of the received image after its 24-bit copy, before any cut
    double scanHeight = 0;
    int headerHeight = 0;
    int footerHeight = 0;
    bool bands = false;       // T-30 with the header/footer setting on
    bool projection = false;  // taken in projection mode
    int resolution = 0;       // 0 standard, 1 high
};

}  // namespace deskmate::imagewin
