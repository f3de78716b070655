#pragma once
// Turning the board's image bytes into the 8-bit bitmap the transfers hand over. Rows are
// stored in the order the native transfer expects before it reverses them.
//
// R-30 series (R30tw): W pixels per line, H lines, line after line. The bitmap is S pixels wide,
// S = W rounded up to 32; line r goes to stored row r, the S - W pixels at its right stay white.
// Only the model codes below have this geometry.
//
// V-8 (V8tw): a groups of b bytes. S = a rounded up to 32.
//  - rotated layout: a group is a line; the bitmap is b wide and S high, group r in stored
//    row r, the S - a rows after the last group white;
//  - otherwise a group is a column, sent from the bottom line up: the bitmap is S wide and b
//    high, stored row r holds byte b - 1 - r of every group, the S - a columns at the right
//    white.

#include <cstdint>
#include <span>

#include "twain/DibImage.h"

namespace deskmate::twain {

// The image buffer of one scan; an image with more bytes is refused.
inline constexpr std::uint32_t kImageBufferSize = 9945088;  // 0x97C000

constexpr std::uint32_t RoundUp32(std::uint32_t value) {
    return (value + 31u) & ~31u;
}

bool HasR30Geometry(std::uint8_t modelCode);

// Whether an image of these sizes can be built: sizes not 0, the bytes exactly the product of
// the sizes and within the image buffer, and a known model code.
bool R30ImageFits(std::uint8_t modelCode, std::uint16_t width, std::uint16_t height,
                  std::uint32_t imageBytes);
bool V8ImageFits(std::uint16_t groups, std::uint16_t groupBytes, std::uint32_t imageBytes);

// A bitmap ready to take the board's lines as they arrive: line i of `lineBytes` bytes goes to
// the start of stored row i; the padding to the right of the lines and the rows after them are
// white already; the line bytes are unset until the caller writes them. Only the layouts whose
// lines are bitmap rows have one (R-30, V-8 rotated).
struct LineBitmap {
    DibImage image;  // empty when the memory cannot be had
    std::uint32_t lineBytes = 0;
};
LineBitmap PrepareR30Bitmap(std::uint16_t width, std::uint16_t height, bool colour);
LineBitmap PrepareV8RotatedBitmap(std::uint16_t groups, std::uint16_t groupBytes, bool colour);

// Empty when the memory cannot be had; the caller has checked the geometry.
DibImage BuildR30Bitmap(std::span<const std::uint8_t> bytes, std::uint16_t width,
                        std::uint16_t height, bool colour);
DibImage BuildV8Bitmap(std::span<const std::uint8_t> bytes, std::uint16_t groups,
                       std::uint16_t groupBytes, bool colour, bool rotated);

}  // namespace deskmate::twain
