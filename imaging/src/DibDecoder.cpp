/*
 * Decodes Windows device-independent bitmaps into a QImage, or into a null image with `error` set.
 * The input is either a bare header-and-pixels block, or a BMP file whose 14-byte file header says
 * where the rows start. Both entry points go through Decode. Decode reads the 12-byte core header
 * or a header of 40 bytes or more, then checks the header, masks, palette and rows against the
 * block and the size against `bounds` before allocating. It then picks the Qt format matching the
 * depth, fills the palette and converts row by row. Only uncompressed and bit-field data is
 * accepted.
 */
#include "imaging/DibDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace deskmate::imaging {
namespace {

// The BMP file header whose 4-byte pixel offset sits at byte 10; DecodeBmpFile skips it before
// calling Decode.
constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// From the V2 header on, the masks are part of the header; a 40-byte header is followed by them.
constexpr std::uint32_t kHeaderWithMasksSize = 52;
constexpr std::uint32_t kMasksSize = 12;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Little-endian reads, as the format stores every field; the callers check the offsets against the
// block first.
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Sets `error` and returns the null image every failure gives, so each check ends in a single
// return.
QImage Refuse(std::string& error, std::string why) {
    error = std::move(why);
    return {};
}

// Scales the bits selected by `mask` to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // For the 16-bit default red mask 0x7C00 this gives shift 10 and max 31. A field of 16 then
    // scales to 16 * 255 / 31 = 131, and 31 scales to 255. An empty mask leaves max 0, and the
    // channel reads 0.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    // Widened to 64 bits because a full 32-bit field times 255 would overflow 32 bits.
    int Value(std::uint32_t pixel) const {
        if (max == 0) return 0;
        return static_cast<int>(std::uint64_t{(pixel & mask) >> shift} * 255u / max);
    }
};

// `pixelOffset`, from the start of `block`, is where a file header put the rows; without one
// they follow the header, the masks and the palette.
QImage Decode(std::span<const std::uint8_t> block, std::optional<std::uint64_t> pixelOffset,
              const DibBounds& bounds, std::string& error) {
    const std::uint8_t* const b = block.data();
    if (block.size() < 4) return Refuse(error, "bitmap header runs past the end of the data");
    const std::uint32_t headerSize = Le32(b);
    // Only the 12-byte core header, or one of 40 bytes or more, is read; sizes in between are
    // refused.
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) {
        return Refuse(error, "unknown bitmap header size " + std::to_string(headerSize));
    }
    if (headerSize > block.size()) {
        return Refuse(error, "bitmap header runs past the end of the data");
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t coloursUsed = 0;
    // After an info header, palette entries are four bytes (blue, green, red, unused); after the
    // core header they are three.
    std::uint64_t paletteEntrySize = 4;
    std::uint64_t afterHeader = headerSize;
    bool bitFields = false;
    std::array<std::uint32_t, 3> masks{0x7C00, 0x03E0, 0x001F};  // 16 bits: 5-5-5
    if (headerSize == kCoreHeaderSize) {
        // The core header stores width and height as unsigned 16-bit values, so its bitmaps are
        // always bottom-up.
        width = Le16(b + 4);
        height = Le16(b + 6);
        bitCount = Le16(b + 10);
        paletteEntrySize = 3;
    } else {
        // Signed 32-bit here: a negative height marks rows stored top row first.
        width = static_cast<std::int32_t>(Le32(b + 4));
        height = static_cast<std::int32_t>(Le32(b + 8));
        bitCount = Le16(b + 14);
        compression = Le32(b + 16);
        coloursUsed = Le32(b + 32);
        if (bitCount == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
        if (compression == kBiBitfields) {
            if (bitCount != 16 && bitCount != 32) {
                return Refuse(error, "bit fields need 16 or 32 bits per pixel");
            }
            if (headerSize < kHeaderWithMasksSize) afterHeader += kMasksSize;
            if (kInfoHeaderSize + kMasksSize > block.size()) {
                return Refuse(error, "bit field masks run past the end of the data");
            }
            // The masks are read from byte 40 whatever the header size, since both layouts keep
            // them there.
            masks = {Le32(b + kInfoHeaderSize), Le32(b + kInfoHeaderSize + 4),
                     Le32(b + kInfoHeaderSize + 8)};
            bitFields = true;
        } else if (compression != kBiRgb) {
            return Refuse(error, "compressed bitmaps are not supported (compression " +
                                     std::to_string(compression) + ")");
        }
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // Checked after the sign flip, so a top-down height is held to maxSide the same as a bottom-up
    // one.
    if (width <= 0 || height <= 0 || width > bounds.maxSide || height > bounds.maxSide) {
        return Refuse(error, "bitmap size " + std::to_string(width) + " x " +
                                 std::to_string(height) + " is out of range");
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        return Refuse(error, "unsupported bit count " + std::to_string(bitCount));
    }

    // Up to 8 bits the palette is the colours; above, an optional table for display that only
    // has to be stepped over.
    std::uint64_t paletteEntries = coloursUsed;
    if (bitCount <= 8) {
        const std::uint64_t depthColours = std::uint64_t{1} << bitCount;
        // A count of 0 means the full table for the depth, for example 256 entries at 8 bits.
        if (paletteEntries == 0) paletteEntries = depthColours;
        if (paletteEntries > depthColours) {
            return Refuse(error, "palette has more entries than the bit count allows");
        }
        if (afterHeader + paletteEntries * paletteEntrySize > block.size()) {
            return Refuse(error, "palette runs past the end of the data");
        }
    }
    // Without a file header, the rows follow the palette, or above 8 bits the stepped-over table.
    // For example, an 8-bit bitmap with a 40-byte header and 0 colours used starts its rows at 40
    // + 256 * 4 = 1064.
    const std::uint64_t rowsAt =
        pixelOffset.value_or(afterHeader + paletteEntries * paletteEntrySize);
    // Each stored row is padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and
    // are stored in 16.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
    // The rows' length is compared with what is left after rowsAt rather than added to it. Rows
    // may not start inside the header or masks, even when a file header points there.
    if (rowsAt < afterHeader || rowsAt > block.size() ||
        stride * static_cast<std::uint64_t>(height) > block.size() - rowsAt) {
        return Refuse(error, "pixel data runs past the end of the data");
    }
    // A 1-bit bitmap decodes to many times its bytes: bound what the image takes, not only the
    // data.
    if (bounds.maxPixels > 0 && width * height > bounds.maxPixels) {
        // A maxPixels of 0 leaves the pixel count unbounded.
        return Refuse(error, "bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels is too large");
    }

    // 16-bit and 32-bit data, with or without bit fields, become RGB32. 4-bit data is widened to
    // one index a byte in Indexed8.
    QImage::Format format = QImage::Format_RGB32;
    if (bitCount == 1) {
        format = QImage::Format_Mono;
    } else if (bitCount <= 8) {
        format = QImage::Format_Indexed8;
    } else if (bitCount == 24) {
        format = QImage::Format_BGR888;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) return Refuse(error, "out of memory for the bitmap");
    if (bitCount <= 8) {
        // The table holds the depth's full count of entries, all black first, so an index past the
        // colours the file lists reads as black.
        QList<QRgb> table(qsizetype{1} << bitCount, qRgb(0, 0, 0));
        for (std::uint64_t i = 0; i < paletteEntries; ++i) {
            const std::uint8_t* q = b + afterHeader + i * paletteEntrySize;  // blue, green, red
            table[static_cast<qsizetype>(i)] = qRgb(q[2], q[1], q[0]);
        }
        image.setColorTable(table);
    }
    const Channel red(masks[0]);
    const Channel green(masks[1]);
    const Channel blue(masks[2]);
    // The smaller of the stored and Qt row lengths, so the copy neither reads into the next stored
    // row nor writes past Qt's row.
    const auto rowBytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(stride, static_cast<std::uint64_t>(image.bytesPerLine())));
    for (std::int64_t y = 0; y < height; ++y) {
        // Rows are stored bottom first unless the height was negative: in a 3-row bottom-up
        // bitmap, image row 0 comes from stored row 2.
        const std::int64_t stored = topDown ? y : height - 1 - y;
        const std::uint8_t* in = b + rowsAt + stride * static_cast<std::uint64_t>(stored);
        std::uint8_t* out = image.scanLine(static_cast<int>(y));
        auto* rgb = reinterpret_cast<QRgb*>(out);
        switch (bitCount) {
            case 4:
                // Qt has no 4-bit form: one index a byte.
                for (std::int64_t x = 0; x < width; ++x) {
                    // The high nibble is the left pixel: byte 0x3A gives index 3, then 10.
                    out[x] = (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
                }
                break;
            case 16:
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint32_t p = Le16(in + 2 * x);
                    rgb[x] = qRgb(red.Value(p), green.Value(p), blue.Value(p));
                }
                break;
            case 32:
                if (bitFields) {
                    for (std::int64_t x = 0; x < width; ++x) {
                        const std::uint32_t p = Le32(in + 4 * x);
                        rgb[x] = qRgb(red.Value(p), green.Value(p), blue.Value(p));
                    }
                } else {
                    // Blue, green, red, unused: RGB32's own layout here, made opaque.
                    for (std::int64_t x = 0; x < width; ++x) {
                        // qRgb sets alpha to 255, so the unused fourth byte is dropped.
                        rgb[x] = qRgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
                    }
                }
                break;
            default:
                // 1 bit (most significant first, as Mono), 8 bits and 24 bits (BGR888) are
                // Qt's rows as they are.
                std::memcpy(out, in, rowBytes);
                break;
        }
    }
    return image;
}

}  // namespace

// A bare bitmap block: with no file header, the rows are taken to follow the header, masks and
// palette.
QImage DecodeDib(std::span<const std::uint8_t> block, const DibBounds& bounds, std::string& error) {
    return Decode(block, std::nullopt, bounds, error);
}

QImage DecodeBmpFile(std::span<const std::uint8_t> file, const DibBounds& bounds,
                     std::string& error) {
    // Needs at least the 14-byte file header plus the 4-byte header size that Decode reads first,
    // and the 'BM' signature.
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') {
        return Refuse(error, "not a BMP file image");
    }
    // The offset counts from the start of the file while Decode measures from the bitmap header,
    // hence the 14 subtracted below. An offset under 14 would point inside the file header.
    const std::uint64_t pixelOffset = Le32(file.data() + 10);
    if (pixelOffset < kFileHeaderSize) {
        return Refuse(error, "pixel data runs past the end of the data");
    }
    return Decode(file.subspan(kFileHeaderSize), pixelOffset - kFileHeaderSize, bounds, error);
}

}  // namespace deskmate::imaging
