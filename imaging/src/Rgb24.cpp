#include "imaging/Rgb24.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "imaging/NearWhite.h"

namespace deskmate::imaging {
namespace {

// The 256 colours as little-endian words R | G << 8 | B << 16, so that a pixel's three bytes are
// the low three of its word.
using PaletteWords = std::array<std::uint32_t, 256>;

PaletteWords WordsOf(const QImage& image, bool cleaned) {
    PaletteWords words{};
    const QList<QRgb> colours = image.colorTable();
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i) {
        const QRgb c = colours[i];
        words[std::size_t(i)] = cleaned && IsNearWhite(qRed(c), qGreen(c), qBlue(c))
                                    ? 0xFFFFFFu
                                    : std::uint32_t(qRed(c)) | std::uint32_t(qGreen(c)) << 8 |
                                          std::uint32_t(qBlue(c)) << 16;
    }
    return words;
}

void StoreWord(std::uint8_t* to, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, &word, 4);
    } else {
        to[0] = std::uint8_t(word);
        to[1] = std::uint8_t(word >> 8);
        to[2] = std::uint8_t(word >> 16);
        to[3] = std::uint8_t(word >> 24);
    }
}

// One row of palette indices to RGB bytes. The data sources deliver 8-bit palette sheets and this
// is the first pass over every scan: four pixels at a time become three 32-bit stores, which
// runs at memory speed where Qt's generic conversion (and a byte-by-byte table) does not.
void PaletteRow(const std::uint8_t* in, std::uint8_t* out, int width, const PaletteWords& words) {
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
        const std::uint32_t p0 = words[in[x]];
        const std::uint32_t p1 = words[in[x + 1]];
        const std::uint32_t p2 = words[in[x + 2]];
        const std::uint32_t p3 = words[in[x + 3]];
        StoreWord(out, p0 | p1 << 24);
        StoreWord(out + 4, p1 >> 8 | p2 << 16);
        StoreWord(out + 8, p2 >> 16 | p3 << 8);
    }
    for (; x < width; ++x, out += 3) {
        const std::uint32_t p = words[in[x]];
        out[0] = std::uint8_t(p);
        out[1] = std::uint8_t(p >> 8);
        out[2] = std::uint8_t(p >> 16);
    }
}

void CopyRows(const QImage& from, QImage& to) {
    const std::size_t rowBytes = std::size_t(from.width()) * 3;
    for (int y = 0; y < from.height(); ++y) {
        std::memcpy(to.scanLine(y), from.constScanLine(y), rowBytes);
    }
}

}  // namespace

QImage ToRgb24(const QImage& image) {
    if (image.isNull()) return {};
    if (image.format() == QImage::Format_RGB888) return image.copy();
    if (image.format() != QImage::Format_Indexed8) {
        // Every other depth and palette (1 bit, grey, 16, 32 bit) through Qt's conversion; the
        // alpha of a 32-bit source is dropped as a scanner's bitmap has none that counts.
        return image.convertToFormat(QImage::Format_RGB888);
    }
    QImage out(image.size(), QImage::Format_RGB888);
    if (out.isNull()) return out;
    ConvertToRgb24(image, out);
    return out;
}

bool ConvertToRgb24(const QImage& image, QImage& target, int cleanFirst, int cleanCount) {
    if (image.isNull() || target.size() != image.size() ||
        target.format() != QImage::Format_RGB888) {
        return false;
    }
    const int cleanFrom = std::clamp(cleanFirst, 0, image.height());
    const int cleanTo = std::clamp(cleanFirst + std::max(cleanCount, 0), cleanFrom, image.height());
    if (image.format() == QImage::Format_Indexed8) {
        const PaletteWords plain = WordsOf(image, false);
        const PaletteWords cleaned = WordsOf(image, true);
        for (int y = 0; y < image.height(); ++y) {
            const bool clean = y >= cleanFrom && y < cleanTo;
            PaletteRow(image.constScanLine(y), target.scanLine(y), image.width(),
                       clean ? cleaned : plain);
        }
        return true;
    }
    if (image.format() == QImage::Format_RGB888) {
        CopyRows(image, target);
    } else {
        CopyRows(image.convertToFormat(QImage::Format_RGB888), target);
    }
    if (cleanTo > cleanFrom) {
        // The rows to clean, as an image over the target's own memory.
        QImage rows(target.scanLine(cleanFrom), target.width(), cleanTo - cleanFrom,
                    target.bytesPerLine(), QImage::Format_RGB888);
        WhitenNearWhite(rows);
    }
    return true;
}

}  // namespace deskmate::imaging
