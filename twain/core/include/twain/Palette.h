#pragma once
// The two palettes of the delivered bitmaps: grey (i, i, i) and the board's 3-3-2 colour byte.

#include <array>
#include <cstdint>

namespace deskmate::twain {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

Rgb PaletteEntry(bool colour, int index);

// 256 RGBQUADs (blue, green, red, 0) as a bitmap stores them.
void WriteRgbQuads(bool colour, std::uint8_t* out);

}  // namespace deskmate::twain
