/*
 * Writes 256 palette entries as blue, green, red, zero bytes, so out must hold 1024 bytes.
 */
#include "twain/Palette.h"

namespace deskmate::twain {

void WriteRgbQuads(bool colour, std::uint8_t* out) {
    for (int i = 0; i < 256; ++i) {
        const Rgb rgb = PaletteEntry(colour, i);
        out[4 * i + 0] = rgb.blue;
        out[4 * i + 1] = rgb.green;
        out[4 * i + 2] = rgb.red;
        out[4 * i + 3] = 0;
    }
}

}  // namespace deskmate::twain
