#include "ScanLines.h"

#include <array>
#include <cstring>

#include "protocol/Palette.h"

namespace deskmate::sane {
namespace {

// The board's 3-3-2 palette in the two forms the line assembly writes.
struct Colour332Table {
    std::array<std::array<std::uint8_t, 3>, 256> rgb{};
    // The same three bytes and one spare: written four at a time, three apart, the spare
    // overwritten by the next pixel.
    std::array<std::array<std::uint8_t, 4>, 256> rgbx{};
    Colour332Table() {
        for (int i = 0; i < 256; ++i) {
            const protocol::Rgb entry = protocol::PaletteEntry(true, i);
            rgb[i] = {entry.red, entry.green, entry.blue};
            rgbx[i] = {entry.red, entry.green, entry.blue, 0};
        }
    }
};

const Colour332Table& Colours() {
    static const Colour332Table table;
    return table;
}

// The image byte of pixel (x, y) of the sheet.
std::size_t SourceIndex(const ScanGeometry& g, std::size_t x, std::size_t y) {
    if (g.layout == ScanGeometry::Layout::Lines) return y * g.width + x;
    return x * g.height + (g.height - 1 - y);
}

}  // namespace

std::optional<ScanGeometry> GeometryOf(bool v8, bool rotatedLayout, std::uint16_t sizeA,
                                       std::uint16_t sizeB, bool colour, std::uint32_t imageBytes) {
    if (sizeA == 0 || sizeB == 0 || std::uint64_t{sizeA} * sizeB != imageBytes) return {};
    ScanGeometry g;
    g.colour = colour;
    if (!v8) {
        // Height in lines, then width in pixels.
        g.height = sizeA;
        g.width = sizeB;
    } else if (rotatedLayout) {
        // a groups of b bytes, a group a line.
        g.height = sizeA;
        g.width = sizeB;
    } else {
        // a groups of b bytes, a group a column from the bottom up.
        g.layout = ScanGeometry::Layout::BottomUpColumns;
        g.width = sizeA;
        g.height = sizeB;
    }
    return g;
}

std::size_t OutputReady(const ScanGeometry& g, std::size_t received, bool complete) {
    if (complete) return g.OutputBytes();
    if (g.layout == ScanGeometry::Layout::BottomUpColumns) return 0;
    // Whole lines only, and never the last one: the checksum at the end may still refuse the
    // image, and a frontend that has every line would take it as a good scan.
    const std::size_t lines = received / g.width;
    const std::size_t ready = lines < g.height ? lines : g.height - 1;
    return ready * g.BytesPerLine();
}

void WriteOutput(const ScanGeometry& g, std::span<const std::uint8_t> image, std::size_t from,
                 std::span<std::uint8_t> out) {
    const std::size_t bpp = g.BytesPerPixel();
    std::size_t at = 0;
    if (g.layout == ScanGeometry::Layout::Lines && !g.colour) {
        std::memcpy(out.data(), image.data() + from, out.size());
        return;
    }
    const auto& colours = Colours().rgb;
    if (g.layout == ScanGeometry::Layout::Lines) {
        // Colour lines: the pixel, then the channel within it.
        std::size_t pixel = from / 3;
        std::size_t channel = from % 3;
        const auto& wide = Colours().rgbx;
        while (at < out.size()) {
            if (channel == 0) {
                // Whole pixels while four bytes fit.
                while (out.size() - at >= 4) {
                    std::memcpy(out.data() + at, wide[image[pixel]].data(), 4);
                    at += 3;
                    ++pixel;
                }
                if (at == out.size()) break;
            }
            out[at++] = colours[image[pixel]][channel];
            if (++channel == 3) {
                channel = 0;
                ++pixel;
            }
        }
        return;
    }
    for (std::size_t offset = from; at < out.size(); ++offset, ++at) {
        const std::size_t pixel = offset / bpp;
        const std::uint8_t value = image[SourceIndex(g, pixel % g.width, pixel / g.width)];
        out[at] = g.colour ? colours[value][offset % bpp] : value;
    }
}

}  // namespace deskmate::sane
