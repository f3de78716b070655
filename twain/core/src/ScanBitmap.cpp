#include "twain/ScanBitmap.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "protocol/ModelCodes.h"

namespace deskmate::twain {
namespace {

constexpr std::uint8_t kWhite = 0xFF;

// Stored row r, pixel c = byte b - 1 - r of group c, for rows `row0` to `row1` (not included)
// and the groups from `group0` on: one byte at a time.
void ColumnsToRowsPlain(const std::uint8_t* groups, std::uint32_t a, std::uint32_t b,
                        DibImage& image, std::uint32_t row0, std::uint32_t row1,
                        std::uint32_t group0) {
    for (std::uint32_t r = row0; r < row1; ++r) {
        std::uint8_t* row = image.Row(r);
        const std::uint8_t* from = groups + (b - 1 - r);
        for (std::uint32_t c = group0; c < a; ++c) row[c] = from[std::size_t{c} * b];
    }
}

#if defined(__x86_64__)
// The same as a transpose of 16 x 16 byte tiles in SSE2 registers: 16 groups are read 16
// neighbouring bytes at a time and written as 16 pixels of 16 rows, where the plain loop reads
// one byte per cache line. Four rounds of interleaving the tile's halves transpose it (each
// round rotates the bits of the row and column numbers by one place).
void ColumnsToRows(const std::uint8_t* groups, std::uint32_t a, std::uint32_t b, DibImage& image) {
    const std::uint32_t fullRows = b / 16 * 16;
    const std::uint32_t fullGroups = a / 16 * 16;
    for (std::uint32_t first = 0; first < fullRows; first += 16) {
        // Bytes b - first - 16 .. b - first - 1 of each group: rows first + 15 down to first.
        const std::size_t offset = b - first - 16;
        for (std::uint32_t c = 0; c < fullGroups; c += 16) {
            __m128i x[16];
            for (int k = 0; k < 16; ++k)
                x[k] = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(groups + std::size_t{c + k} * b + offset));
            for (int round = 0; round < 4; ++round) {
                __m128i y[16];
                for (int i = 0; i < 8; ++i) {
                    y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + 8]);
                    y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + 8]);
                }
                std::copy(y, y + 16, x);
            }
            for (int i = 0; i < 16; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(image.Row(first + 15 - i) + c), x[i]);
        }
    }
    // The groups right of the last whole tile, then the rows after the last whole band.
    ColumnsToRowsPlain(groups, a, b, image, 0, fullRows, fullGroups);
    ColumnsToRowsPlain(groups, a, b, image, fullRows, b, 0);
}
#else
void ColumnsToRows(const std::uint8_t* groups, std::uint32_t a, std::uint32_t b, DibImage& image) {
    ColumnsToRowsPlain(groups, a, b, image, 0, b, 0);
}
#endif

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
    ColumnsToRows(bytes.data(), a, b, image);
    for (std::uint32_t r = 0; r < b; ++r) std::memset(image.Row(r) + a, kWhite, s - a);
    return image;
}

}  // namespace deskmate::twain
