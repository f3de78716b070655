#include "imaging/Rgb24.h"

#include <array>
#include <cstdint>

namespace deskmate::imaging {
namespace {

// The data sources deliver 8-bit palette sheets; Qt converts those pixel by pixel through its
// generic path, a table of the 256 colours' three bytes is many times faster.
QImage PaletteToRgb24(const QImage& image) {
    std::array<std::uint8_t, 256 * 3> table{};
    const QList<QRgb> colours = image.colorTable();
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i) {
        table[std::size_t(3 * i)] = std::uint8_t(qRed(colours[i]));
        table[std::size_t(3 * i + 1)] = std::uint8_t(qGreen(colours[i]));
        table[std::size_t(3 * i + 2)] = std::uint8_t(qBlue(colours[i]));
    }
    QImage out(image.size(), QImage::Format_RGB888);
    if (out.isNull()) return out;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* in = image.constScanLine(y);
        std::uint8_t* o = out.scanLine(y);
        for (int x = 0; x < width; ++x, o += 3) {
            const std::uint8_t* c = &table[std::size_t(in[x]) * 3];
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
        }
    }
    return out;
}

}  // namespace

QImage ToRgb24(const QImage& image) {
    if (image.isNull()) return {};
    if (image.format() == QImage::Format_RGB888) return image.copy();
    if (image.format() == QImage::Format_Indexed8) return PaletteToRgb24(image);
    // Every other depth and palette (1 bit, grey, 16, 32 bit) through Qt's conversion; the alpha
    // of a 32-bit source is dropped as a scanner's bitmap has none that counts.
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace deskmate::imaging
