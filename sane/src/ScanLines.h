#pragma once
// The board's image bytes as the lines of the sheet, top line first, the way a SANE frontend
// reads them: grey one byte per pixel, colour three (red, green, blue) from the board's 3-3-2
// byte.
//
// Layouts:
//  - Lines (R-30 series, R-35, T-30; the V-8 with its rotated layout): a line after the other,
//    top line first, so a line can go out as soon as its bytes are in.
//  - BottomUpColumns (the V-8 otherwise): a group of bytes per column, each from the bottom
//    line up; no line is whole before the last group, so nothing goes out before the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace deskmate::sane {

struct ScanGeometry {
    enum class Layout { Lines, BottomUpColumns };
    Layout layout = Layout::Lines;
    std::uint32_t width = 0;   // pixels per line of the sheet
    std::uint32_t height = 0;  // lines of the sheet
    bool colour = false;

    std::uint32_t BytesPerPixel() const { return colour ? 3 : 1; }
    std::size_t BytesPerLine() const { return std::size_t{width} * BytesPerPixel(); }
    std::size_t OutputBytes() const { return BytesPerLine() * height; }
};

// The geometry of an image packet whose header says `sizeA` (P0-P1) and `sizeB` (P2-P3), or
// nothing when the sizes are 0 or the bytes are not exactly their product.
std::optional<ScanGeometry> GeometryOf(bool v8, bool rotatedLayout, std::uint16_t sizeA,
                                       std::uint16_t sizeB, bool colour, std::uint32_t imageBytes);

// The output bytes (lines of the sheet) that can be formed from the first `received` image
// bytes; `complete` once every byte has arrived and been checked.
std::size_t OutputReady(const ScanGeometry& geometry, std::size_t received, bool complete);

// The image bytes that must have arrived before OutputReady() reaches `output` bytes (the last
// line also needs the image complete).
std::size_t ReceivedFor(const ScanGeometry& geometry, std::size_t output);

// Writes output bytes [from, from + out.size()) from the image bytes. The caller keeps
// from + out.size() within OutputReady().
void WriteOutput(const ScanGeometry& geometry, std::span<const std::uint8_t> image,
                 std::size_t from, std::span<std::uint8_t> out);

// The forms the colour lines are expanded in, by what the processor has; WriteOutput takes the
// fastest that runs here. Named so that each can be checked against the palette on its own.
enum class ColourPath { Plain, Ssse3, Avx2, Avx512 };
bool ColourPathRuns(ColourPath path);
// Writes the RGB bytes of whole pixels from the front of `in` (`pixels` of them at most) to
// `out` by `path` and its narrower forms for the tail: the pixels written, a count the path
// chose (none for Plain, which leaves them all to the caller's loop). `path` must run here.
std::size_t ExpandColourBy(ColourPath path, const std::uint8_t* in, std::size_t pixels,
                           std::uint8_t* out);

}  // namespace deskmate::sane
