#pragma once
// The two palettes of the board's 8-bit images: grey (i, i, i) and the board's 3-3-2 colour byte.
// The data sources write them into their bitmaps; the scanner backend expands pixels with them.

#include <cstdint>

namespace deskmate::protocol {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

Rgb PaletteEntry(bool colour, int index);

}  // namespace deskmate::protocol
