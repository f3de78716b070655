/*
 * Converts item pictures to and from BMP file images. Decoding is handed to the shared DIB
 * decoder, capped at 32768 dots per side and at kMaxPicturePixels in total, and the result is
 * normalised to RGB32. Encoding writes a 14-byte file header, a 40-byte info header and
 * uncompressed 24-bit rows from the bottom up, each padded to a multiple of four bytes.
 */
#include "hfdesigner/BmpCodec.h"

#include "LittleEndian.h"
#include "hfdesigner/HfTypes.h"
#include "imaging/DibDecoder.h"

namespace deskmate::hfdesigner {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
// Well beyond any strip or item picture; keeps a forged header from asking for gigabytes.
constexpr std::int64_t kMaxDimension = 32768;

}  // namespace

QImage DecodeBmp(std::span<const std::uint8_t> data, std::string& error) {
    const QImage image = imaging::DecodeBmpFile(data, {kMaxDimension, kMaxPicturePixels}, error);
    // A null image is returned as it is, leaving the decoder's `error` text in place.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

std::vector<std::uint8_t> EncodeBmp(const QImage& image) {
    std::vector<std::uint8_t> out;
    if (image.isNull()) {
        return out;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(rgb.width());
    const auto height = static_cast<std::uint32_t>(rgb.height());
    // Rows are padded to four bytes: a width of 10 gives (240 + 31) / 32 * 4 = 32 bytes, which is
    // 30 pixel bytes plus 2 of padding.
    const std::uint32_t stride = ((width * 24 + 31) / 32) * 4;
    const std::uint32_t pixelBytes = stride * height;
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    // The total file size, for example 54 + 320 = 374 for a 10 x 10 picture.
    AppendU32(out, offset + pixelBytes);
    AppendU32(out, 0);
    AppendU32(out, offset);
    AppendU32(out, kInfoHeaderSize);
    AppendU32(out, width);
    // A positive height marks bottom-up rows, which is why the loop below reads the source from
    // its last row first.
    AppendU32(out, height);
    AppendU16(out, 1);
    AppendU16(out, 24);
    AppendU32(out, kBiRgb);
    AppendU32(out, pixelBytes);
    // The resolution and palette count fields are left at zero; a 24-bit image needs no palette.
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    for (std::uint32_t row = 0; row < height; ++row) {
        const auto* src =
            reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(height - 1 - row)));
        for (std::uint32_t x = 0; x < width; ++x) {
            // BMP pixel bytes are in blue, green, red order.
            out.push_back(static_cast<std::uint8_t>(qBlue(src[x])));
            out.push_back(static_cast<std::uint8_t>(qGreen(src[x])));
            out.push_back(static_cast<std::uint8_t>(qRed(src[x])));
        }
        for (std::uint32_t pad = width * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    return out;
}

}  // namespace deskmate::hfdesigner
