#include "image/DibReader.h"

#include <algorithm>
#include <cstring>

namespace deskmate::image {
namespace {

constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

QImage Fail(QString* error, const char* why) {
    if (error != nullptr) *error = QString::fromLatin1(why);
    return {};
}

}  // namespace

QImage ReadDib(const std::uint8_t* block, std::size_t size, QString* error) {
    if (block == nullptr || size < kInfoHeaderSize) return Fail(error, "bitmap header truncated");
    const std::uint32_t headerSize = Le32(block);
    if (headerSize < kInfoHeaderSize || headerSize > size) {
        return Fail(error, "bitmap header size invalid");
    }
    const auto width = std::int32_t(Le32(block + 4));
    const auto rawHeight = std::int32_t(Le32(block + 8));
    const std::uint16_t bits = Le16(block + 14);
    const std::uint32_t compression = Le32(block + 16);
    std::uint32_t colours = Le32(block + 32);
    if (compression != 0) return Fail(error, "compressed bitmaps are not supported");
    const bool topDown = rawHeight < 0;
    if (rawHeight == INT32_MIN) return Fail(error, "bitmap size invalid");
    const std::int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) {
        return Fail(error, "bitmap size invalid");
    }
    QImage::Format format = QImage::Format_Invalid;
    switch (bits) {
        case 1:
            format = QImage::Format_Mono;
            break;
        case 4:
        case 8:
            format = QImage::Format_Indexed8;
            break;
        case 24:
            format = QImage::Format_BGR888;
            break;
        case 32:
            format = QImage::Format_RGB32;
            break;
        default:
            return Fail(error, "bitmap depth not supported");
    }
    const std::uint32_t maxColours = bits <= 8 ? (1u << bits) : 0;
    if (bits <= 8 && colours == 0) colours = maxColours;
    if (colours > maxColours) return Fail(error, "bitmap palette too large");
    const std::size_t paletteBytes = std::size_t(colours) * 4;
    const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    const std::size_t pixelBytes = stride * std::size_t(height);
    const std::size_t offset = headerSize + paletteBytes;
    if (offset > size || pixelBytes > size - offset) return Fail(error, "bitmap truncated");

    QImage image(width, height, format);
    if (image.isNull()) return Fail(error, "out of memory for the bitmap");
    if (bits <= 8) {
        QList<QRgb> table(qsizetype(maxColours), qRgb(0, 0, 0));
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::uint8_t* q = block + headerSize + 4 * i;  // blue, green, red, reserved
            table[qsizetype(i)] = qRgb(q[2], q[1], q[0]);
        }
        image.setColorTable(table);
    }
    const std::uint8_t* pixels = block + offset;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t stored = topDown ? y : height - 1 - y;
        const std::uint8_t* in = pixels + stride * std::size_t(stored);
        std::uint8_t* out = image.scanLine(y);
        if (bits == 4) {
            // Qt has no 4-bit format: one index a byte.
            for (std::int32_t x = 0; x < width; ++x) {
                out[x] = (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
            }
        } else if (bits == 32) {
            // Blue, green, red, unused: the layout of RGB32 on a little-endian machine, opaque.
            for (std::int32_t x = 0; x < width; ++x) {
                reinterpret_cast<QRgb*>(out)[x] = qRgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
            }
        } else {
            std::memcpy(out, in, std::min<std::size_t>(stride, std::size_t(image.bytesPerLine())));
        }
    }
    return image;
}

}  // namespace deskmate::image
