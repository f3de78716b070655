#include "hfdesigner/BmpCodec.h"

#include <array>
#include <bit>

#include "LittleEndian.h"
#include "hfdesigner/HfTypes.h"

namespace deskmate::hfdesigner {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// Well beyond any strip or item picture; keeps a forged header from asking for gigabytes.
constexpr std::int64_t kMaxDimension = 32768;

// Scales the bits selected by `mask` to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    int Value(std::uint32_t pixel) const {
        if (max == 0) {
            return 0;
        }
        return static_cast<int>(static_cast<std::uint64_t>((pixel & mask) >> shift) * 255u / max);
    }
};

}  // namespace

QImage DecodeBmp(std::span<const std::uint8_t> data, std::string& error) {
    if (data.size() < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file image";
        return {};
    }
    const std::uint32_t pixelOffset = GetU32(data.data() + 10);
    const std::uint32_t headerSize = GetU32(data.data() + 14);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) {
        error = "unknown bitmap header size " + std::to_string(headerSize);
        return {};
    }
    if (kFileHeaderSize + static_cast<std::uint64_t>(headerSize) > data.size()) {
        error = "bitmap header runs past the end of the data";
        return {};
    }
    const std::size_t h = kFileHeaderSize;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    std::size_t paletteEntrySize = 4;
    std::array<std::uint32_t, 3> masks{0x7C00, 0x03E0, 0x001F};
    std::size_t afterHeader = h + headerSize;
    if (headerSize == kCoreHeaderSize) {
        width = GetU16(data.data() + h + 4);
        height = GetU16(data.data() + h + 6);
        bitCount = GetU16(data.data() + h + 10);
        paletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(GetU32(data.data() + h + 4));
        height = static_cast<std::int32_t>(GetU32(data.data() + h + 8));
        bitCount = GetU16(data.data() + h + 14);
        compression = GetU32(data.data() + h + 16);
        colorsUsed = GetU32(data.data() + h + 32);
        if (bitCount == 32) {
            masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
        }
        if (compression == kBiBitfields) {
            if (bitCount != 16 && bitCount != 32) {
                error = "bit fields need 16 or 32 bits per pixel";
                return {};
            }
            std::size_t maskAt = h + kInfoHeaderSize;
            if (headerSize == kInfoHeaderSize) {
                afterHeader += 12;
            }
            if (maskAt + 12 > data.size()) {
                error = "bit field masks run past the end of the data";
                return {};
            }
            masks = {GetU32(data.data() + maskAt), GetU32(data.data() + maskAt + 4),
                     GetU32(data.data() + maskAt + 8)};
        } else if (compression != kBiRgb) {
            error = "compressed bitmaps are not supported (compression " +
                    std::to_string(compression) + ")";
            return {};
        }
    }
    const bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
        error = "bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                " is out of range";
        return {};
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        error = "unsupported bit count " + std::to_string(bitCount);
        return {};
    }

    std::array<QRgb, 256> palette{};
    if (bitCount <= 8) {
        std::uint64_t entries = colorsUsed == 0 ? (1u << bitCount) : colorsUsed;
        if (entries > (1u << bitCount)) {
            error = "palette has more entries than the bit count allows";
            return {};
        }
        if (afterHeader + entries * paletteEntrySize > data.size()) {
            error = "palette runs past the end of the data";
            return {};
        }
        for (std::size_t i = 0; i < entries; ++i) {
            std::size_t at = afterHeader + i * paletteEntrySize;
            palette[i] = qRgb(data[at + 2], data[at + 1], data[at]);
        }
    }

    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
    if (pixelOffset < afterHeader || pixelOffset > data.size() ||
        stride * static_cast<std::uint64_t>(height) > data.size() - pixelOffset) {
        error = "pixel data runs past the end of the data";
        return {};
    }

    // A 1-bit picture decodes to 32 times its bytes: bound what the image takes, not only the
    // file.
    if (width * height > kMaxPicturePixels) {
        error = "bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is too large for a picture";
        return {};
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
        error = "out of memory for the bitmap";
        return {};
    }
    const Channel red(masks[0]);
    const Channel green(masks[1]);
    const Channel blue(masks[2]);
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = data.data() + pixelOffset + row * stride;
        const int y = static_cast<int>(topDown ? row : height - 1 - row);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
                case 1:
                    dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                    break;
                case 4:
                    dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
                    break;
                case 8:
                    dst[x] = palette[src[x]];
                    break;
                case 16: {
                    std::uint32_t p =
                        static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8));
                    dst[x] = qRgb(red.Value(p), green.Value(p), blue.Value(p));
                    break;
                }
                case 24:
                    dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                    break;
                default: {
                    const std::uint32_t p = GetU32(src + 4 * x);
                    dst[x] = qRgb(red.Value(p), green.Value(p), blue.Value(p));
                    break;
                }
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> EncodeBmp(const QImage& image) {
    std::vector<std::uint8_t> out;
    if (image.isNull()) {
        return out;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(rgb.width());
    const auto height = static_cast<std::uint32_t>(rgb.height());
    const std::uint32_t stride = ((width * 24 + 31) / 32) * 4;
    const std::uint32_t pixelBytes = stride * height;
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    AppendU32(out, offset + pixelBytes);
    AppendU32(out, 0);
    AppendU32(out, offset);
    AppendU32(out, kInfoHeaderSize);
    AppendU32(out, width);
    AppendU32(out, height);
    AppendU16(out, 1);
    AppendU16(out, 24);
    AppendU32(out, kBiRgb);
    AppendU32(out, pixelBytes);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    for (std::uint32_t row = 0; row < height; ++row) {
        const auto* src =
            reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(height - 1 - row)));
        for (std::uint32_t x = 0; x < width; ++x) {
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
