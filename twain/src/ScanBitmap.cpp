/*
 * Checks that a scan's declared sizes match its byte count and turns the scan bytes into DibImage
 * rows. R30 data and rotated V8 data are copied line by line into prepared bitmaps, while
 * unrotated V8 data is transposed so each byte group becomes one pixel column. Padding past each
 * line's data is filled white.
 */
#include "twain/ScanBitmap.h"

#include <cstring>

#include "protocol/ModelCodes.h"

namespace deskmate::twain {
namespace {

constexpr std::uint8_t kWhite = 0xFF;

// Both factors must be nonzero, and their product must equal imageBytes and fit kImageBufferSize;
// two 16-bit values cannot overflow 32 bits.
bool SizesFit(std::uint16_t first, std::uint16_t second, std::uint32_t imageBytes) {
    const std::uint32_t product = std::uint32_t{first} * second;
    return first > 0 && second > 0 && product == imageBytes && product <= kImageBufferSize;
}

}  // namespace

bool HasR30Geometry(std::uint8_t modelCode) {
    return protocol::IsKnownModelCode(modelCode);
}

bool R30ImageFits(std::uint8_t modelCode, std::uint16_t width, std::uint16_t height,
                  std::uint32_t imageBytes) {
    return HasR30Geometry(modelCode) && SizesFit(width, height, imageBytes);
}

bool V8ImageFits(std::uint16_t groups, std::uint16_t groupBytes, std::uint32_t imageBytes) {
    return SizesFit(groups, groupBytes, imageBytes);
}

LineBitmap PrepareR30Bitmap(std::uint16_t width, std::uint16_t height, bool colour) {
    const std::uint32_t stride = RoundUp32(width);
    // Pixels are left unset, so the caller must fill the first width bytes of every row.
    LineBitmap bitmap{DibImage::Create(stride, height, stride, colour, DibImage::Pixels::Unset),
                      width};
    if (bitmap.image.Empty()) return bitmap;
    for (std::uint32_t r = 0; r < height; ++r)
        std::memset(bitmap.image.Row(r) + width, kWhite, stride - width);
    return bitmap;
}

LineBitmap PrepareV8RotatedBitmap(std::uint16_t groups, std::uint16_t groupBytes, bool colour) {
    const std::uint32_t a = groups;
    const std::uint32_t b = groupBytes;
    const std::uint32_t s = RoundUp32(a);
    // Bitmap rows must be whole 32-bit words; b is 1152 on the board, so this is b there.
    const std::uint32_t stride = (b + 3u) & ~3u;
    LineBitmap bitmap{DibImage::Create(b, s, stride, colour, DibImage::Pixels::Unset), b};
    if (bitmap.image.Empty()) return bitmap;
    // Rows below a carry no data and are all white; e.g. b = 1150 gives stride 1152 and two white
    // bytes per data row.
    for (std::uint32_t r = 0; r < s; ++r) {
        std::uint8_t* row = bitmap.image.Row(r);
        if (r < a) {
            std::memset(row + b, kWhite, stride - b);
        } else {
            std::memset(row, kWhite, stride);
        }
    }
    return bitmap;
}

namespace {

DibImage CopyLines(LineBitmap bitmap, std::span<const std::uint8_t> bytes, std::uint32_t lines) {
    // Source lines are packed end to end, lineBytes each; nothing is copied into an empty image.
    for (std::uint32_t r = 0; r < lines && !bitmap.image.Empty(); ++r)
        std::memcpy(bitmap.image.Row(r), bytes.data() + std::size_t{r} * bitmap.lineBytes,
                    bitmap.lineBytes);
    return std::move(bitmap.image);
}

}  // namespace

DibImage BuildR30Bitmap(std::span<const std::uint8_t> bytes, std::uint16_t width,
                        std::uint16_t height, bool colour) {
    if (bytes.size() < std::size_t{width} * height) return DibImage{};
    return CopyLines(PrepareR30Bitmap(width, height, colour), bytes, height);
}

DibImage BuildV8Bitmap(std::span<const std::uint8_t> bytes, std::uint16_t groups,
                       std::uint16_t groupBytes, bool colour, bool rotated) {
    const std::uint32_t a = groups;
    const std::uint32_t b = groupBytes;
    if (bytes.size() < std::size_t{a} * b) return DibImage{};
    if (rotated) return CopyLines(PrepareV8RotatedBitmap(groups, groupBytes, colour), bytes, a);
    const std::uint32_t s = RoundUp32(a);
    DibImage image = DibImage::Create(s, b, s, colour);
    if (image.Empty()) return image;
    for (std::uint32_t r = 0; r < b; ++r) {
        std::uint8_t* row = image.Row(r);
        // Row r takes byte b - 1 - r of each group, so with b = 4 a group p0..p3 puts p3 in row 0
        // and p0 in row 3.
        const std::uint8_t* from = bytes.data() + (b - 1 - r);
        for (std::uint32_t c = 0; c < a; ++c) row[c] = from[std::size_t{c} * b];
        // Columns a to s - 1 hold no group and are white.
        std::memset(row + a, kWhite, s - a);
    }
    return image;
}

}  // namespace deskmate::twain
