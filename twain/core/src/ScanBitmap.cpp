#include "twain/ScanBitmap.h"

#include <cstring>

#include "protocol/ModelCodes.h"

namespace deskmate::twain {
namespace {

constexpr std::uint8_t kWhite = 0xFF;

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

DibImage BuildR30Bitmap(std::span<const std::uint8_t> bytes, std::uint16_t width,
                        std::uint16_t height, bool colour) {
    const std::uint32_t stride = RoundUp32(width);
    DibImage image = DibImage::Create(stride, height, stride, colour);
    if (image.Empty() || bytes.size() < std::size_t{width} * height) return DibImage{};
    const std::uint32_t pad = stride - width;
    for (std::uint32_t r = 0; r < height; ++r) {
        std::uint8_t* row = image.Row(r);
        std::memcpy(row, bytes.data() + std::size_t{r} * width, width);
        std::memset(row + width, kWhite, pad);
    }
    return image;
}

DibImage BuildV8Bitmap(std::span<const std::uint8_t> bytes, std::uint16_t groups,
                       std::uint16_t groupBytes, bool colour, bool rotated) {
    const std::uint32_t a = groups;
    const std::uint32_t b = groupBytes;
    if (bytes.size() < std::size_t{a} * b) return DibImage{};
    const std::uint32_t s = RoundUp32(a);
    if (rotated) {
        // Bitmap rows must be whole 32-bit words; b is 1152 on the board, so this is b there.
        const std::uint32_t stride = (b + 3u) & ~3u;
        DibImage image = DibImage::Create(b, s, stride, colour);
        if (image.Empty()) return image;
        for (std::uint32_t r = 0; r < s; ++r) {
            std::uint8_t* row = image.Row(r);
            if (r < a) {
                std::memcpy(row, bytes.data() + std::size_t{r} * b, b);
                std::memset(row + b, kWhite, stride - b);
            } else {
                std::memset(row, kWhite, stride);
            }
        }
        return image;
    }
    DibImage image = DibImage::Create(s, b, s, colour);
    if (image.Empty()) return image;
    for (std::uint32_t r = 0; r < b; ++r) {
        std::uint8_t* row = image.Row(r);
        const std::uint8_t* from = bytes.data() + (b - 1 - r);
        for (std::uint32_t c = 0; c < a; ++c) row[c] = from[std::size_t{c} * b];
        std::memset(row + a, kWhite, s - a);
    }
    return image;
}

}  // namespace deskmate::twain
