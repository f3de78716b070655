/*
 * Owns one malloc'd block that holds a bitmap info header, a palette written by WriteRgbQuads and
 * 8-bit pixel rows, the header marking them bottom-up. Create builds the block, and moves hand it
 * on while leaving the source empty. Release gives the raw block to a caller, who must then free
 * it with std::free, as the destructor does.
 */
#include "twain/DibImage.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "twain/Palette.h"

namespace deskmate::twain {
namespace {

// Writes the value little-endian, the low byte first, as the header's fields are laid out.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Returns an empty image when the width or height is 0, the stride is smaller than the width, or
// the allocation fails. For example, a stride of 100 and a height of 50 allocate kDibHeaderSize +
// 5000 bytes, multiplied in size_t. Zero clears the whole block with calloc. Unset clears only the
// header and leaves the pixels unset.
DibImage DibImage::Create(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                          bool colour, Pixels pixels) {
    DibImage image;
    if (width == 0 || height == 0 || stride < width) {
        return image;
    }
    const std::size_t size = kDibHeaderSize + std::size_t{stride} * height;
    image.m_block = static_cast<std::uint8_t*>(pixels == Pixels::Zero ? std::calloc(size, 1)
                                                                      : std::malloc(size));
    if (image.m_block == nullptr) {
        return image;
    }
    if (pixels == Pixels::Unset) std::fill_n(image.m_block, kDibHeaderSize, std::uint8_t{0});
    image.m_width = width;
    image.m_height = height;
    image.m_stride = stride;
    image.m_colour = colour;
    std::uint8_t* h = image.m_block;
    Put32(h + 0, kBitmapInfoHeaderSize);
    Put32(h + 4, width);
    Put32(h + 8, height);  // positive: bottom-up rows
    Put16(h + 12, 1);      // planes
    Put16(h + 14, 8);      // bits per pixel
    Put32(h + 16, 0);      // BI_RGB
    Put32(h + 20, 0);      // image size, implied for BI_RGB
    Put32(h + 24, kPixelsPerMetre);
    Put32(h + 28, kPixelsPerMetre);
    Put32(h + 32, 0);  // colours used: all 256
    Put32(h + 36, 0);  // colours important
    WriteRgbQuads(colour, image.Palette());
    return image;
}

DibImage::~DibImage() {
    std::free(m_block);
}

DibImage::DibImage(DibImage&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_stride(std::exchange(other.m_stride, 0)),
      m_colour(std::exchange(other.m_colour, false)) {}

DibImage& DibImage::operator=(DibImage&& other) noexcept {
    if (this != &other) {
        std::free(m_block);
        m_block = std::exchange(other.m_block, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_stride = std::exchange(other.m_stride, 0);
        m_colour = std::exchange(other.m_colour, false);
    }
    return *this;
}

// Swaps row i with row height−1−i. For example, a height of 5 swaps rows 0↔4 and 1↔3, and row 2
// stays in place.
void DibImage::ReverseRows() {
    for (std::uint32_t i = 0; i < m_height / 2; ++i) {
        std::swap_ranges(Row(i), Row(i) + m_stride, Row(m_height - 1 - i));
    }
}

// The sizes are zeroed so the object reads as empty, and the destructor then has nothing to free.
std::uint8_t* DibImage::Release() {
    m_width = m_height = m_stride = 0;
    return std::exchange(m_block, nullptr);
}

}  // namespace deskmate::twain
