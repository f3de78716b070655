#include "protocol/Palette.h"

#include <array>

namespace deskmate::protocol {
namespace {

constexpr std::array<std::uint8_t, 8> kLevels8 = {0x00, 0x20, 0x40, 0x60, 0x9F, 0xBF, 0xDF, 0xFF};
constexpr std::array<std::uint8_t, 4> kLevels4 = {0x00, 0x40, 0xBF, 0xFF};

}  // namespace

Rgb PaletteEntry(bool colour, int index) {
    const auto i = static_cast<std::uint8_t>(index);
    if (!colour) {
        return {i, i, i};
    }
    // The 3-3-2 levels would make 0 and 255 black and white anyway; the board's palette says
    // so explicitly and so do we.
    if (i == 0) return {0, 0, 0};
    if (i == 255) return {0xFF, 0xFF, 0xFF};
    return {kLevels8[(i >> 5) & 7], kLevels8[(i >> 2) & 7], kLevels4[i & 3]};
}

}  // namespace deskmate::protocol
