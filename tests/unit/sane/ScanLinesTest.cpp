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

// Each vector form on its own, wherever the processor runs it: every pixel count from none to
// past two of the widest groups, from every start within a group, gives the palette's bytes for
// the pixels it reports and writes nothing past them.
TEST(ScanLines, EachColourPathGivesThePalettesBytesAndStopsAtWholePixels) {
    using sane::ColourPath;
    std::vector<std::uint8_t> image(200 + 64);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 167 + 13);
    const struct {
        ColourPath path;
        const char* name;
    } kPaths[] = {
        {ColourPath::Ssse3, "ssse3"}, {ColourPath::Avx2, "avx2"}, {ColourPath::Avx512, "avx512"}};
    int ran = 0;
    for (const auto& [path, name] : kPaths) {
        if (!sane::ColourPathRuns(path)) continue;
        ++ran;
        SCOPED_TRACE(name);
        for (std::size_t start = 0; start < 64; start += 7) {
            for (std::size_t pixels = 0; pixels <= 200; ++pixels) {
                constexpr std::uint8_t kUntouched = 0xA5;
                std::vector<std::uint8_t> out(3 * pixels + 64, kUntouched);
                const std::size_t written =
                    sane::ExpandColourBy(path, image.data() + start, pixels, out.data());
                ASSERT_LE(written, pixels);
                // Only a tail narrower than the smallest group is left to the caller.
                ASSERT_LT(pixels - written, 16u) << pixels << " pixels from " << start;
                for (std::size_t i = 0; i < written; ++i) {
                    const protocol::Rgb entry = protocol::PaletteEntry(true, image[start + i]);
                    ASSERT_EQ(out[3 * i], entry.red) << "pixel " << i << " of " << pixels;
                    ASSERT_EQ(out[3 * i + 1], entry.green) << "pixel " << i << " of " << pixels;
                    ASSERT_EQ(out[3 * i + 2], entry.blue) << "pixel " << i << " of " << pixels;
                }
                for (std::size_t at = 3 * written; at < out.size(); ++at)
                    ASSERT_EQ(out[at], kUntouched)
                        << "byte " << at << " of " << pixels << " pixels";
            }
        }
    }
    if (ran == 0) GTEST_SKIP() << "no vector form runs on this processor";
}

}  // namespace
