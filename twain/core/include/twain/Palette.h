#pragma once
// The palettes of the delivered bitmaps, in the form a bitmap stores them.

#include <cstdint>

#include "protocol/Palette.h"

namespace deskmate::twain {

using protocol::PaletteEntry;
using protocol::Rgb;

// 256 RGBQUADs (blue, green, red, 0) as a bitmap stores them.
void WriteRgbQuads(bool colour, std::uint8_t* out);

}  // namespace deskmate::twain
