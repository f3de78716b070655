// The lines a frontend reads are the sheet's, however its reads cut them: every read start and
// length against the board's palette, for grey and colour lines, on a line long enough for the
// sixteen-pixel vector path and its tail.

#include <gtest/gtest.h>

#include <vector>

#include "ScanLines.h"
#include "protocol/Palette.h"

using namespace deskmate;

namespace {

TEST(ScanLines, AnyReadGivesThePalettesBytesForEachPixel) {
    constexpr std::uint16_t kWidth = 37;  // two vector groups and an odd tail
    constexpr std::uint16_t kHeight = 7;
    std::vector<std::uint8_t> image(std::size_t{kWidth} * kHeight);
    // Every byte value, in an order where neighbours differ in every channel.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 167 + 13);
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        const auto geometry = sane::GeometryOf(false, false, kHeight, kWidth, colour,
                                               static_cast<std::uint32_t>(image.size()));
        ASSERT_TRUE(geometry);
        std::vector<std::uint8_t> expected;
        for (const std::uint8_t byte : image) {
            const protocol::Rgb entry = protocol::PaletteEntry(true, byte);
            if (colour)
                expected.insert(expected.end(), {entry.red, entry.green, entry.blue});
            else
                expected.push_back(byte);
        }
        ASSERT_EQ(geometry->OutputBytes(), expected.size());
        // Reads of these lengths one after the other from each start: mid-pixel starts and
        // ends, reads shorter than a pixel, and reads spanning several vector groups.
        for (const std::size_t length : {1, 2, 4, 47, 48, 49, 100, 333}) {
            for (std::size_t start = 0; start < 6; ++start) {
                std::vector<std::uint8_t> out(expected.size(), 0xAA);
                for (std::size_t from = start; from < expected.size(); from += length) {
                    const std::size_t n = std::min(length, expected.size() - from);
                    sane::WriteOutput(*geometry, image, from, std::span(out.data() + from, n));
                }
                ASSERT_TRUE(std::equal(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                                       expected.begin() + static_cast<std::ptrdiff_t>(start)))
                    << "length " << length << ", start " << start;
            }
        }
    }
}

}  // namespace
