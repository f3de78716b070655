// The bitmaps of both sources from the board's image bytes, and the image assembler's refusals.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "protocol/ImageReceiver.h"
#include "twain/ImageAssembler.h"
#include "twain/ScanBitmap.h"

namespace deskmate::twain {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a test image in which byte i is (i*7) mod 251, so neighbouring bytes differ and a
// misplaced byte is likely caught. For example, i=36 gives 252 mod 251 = 1.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 251);
    return bytes;
}

// R-30 bytes are rows in order. Each row is widened to the next multiple of 32 with 0xFF: 2000
// becomes 63*32 = 2016, with 16 white bytes per row. Stride equals width, one byte per pixel.
TEST(ScanBitmap, R30LinesAreStoredInOrderWithWhitePaddingToThirtyTwo) {
    const Bytes bytes = Pattern(2000 * 3000);
    const DibImage image = BuildR30Bitmap(bytes, 2000, 3000, false);
    ASSERT_FALSE(image.Empty());
    EXPECT_EQ(image.Width(), 2016u);
    EXPECT_EQ(image.Stride(), 2016u);
    EXPECT_EQ(image.Height(), 3000u);
    for (std::uint32_t r : {0u, 1u, 1500u, 2999u}) {
        const std::uint8_t* row = image.Row(r);
        // Stored row r must equal source bytes r*2000 to r*2000+1999.
        ASSERT_TRUE(std::equal(row, row + 2000, bytes.begin() + r * 2000)) << r;
        ASSERT_TRUE(std::all_of(row + 2000, row + 2016, [](std::uint8_t b) { return b == 0xFF; }));
    }
}

// The first argument is a board model code; then come width, height and received byte count. Only
// the listed codes have geometry, and the byte count must equal width*height exactly.
TEST(ScanBitmap, OnlyKnownModelCodesAndExactSizesFit) {
    for (std::uint8_t code : {0x35, 0x53, 0x57, 0x73, 0x77})
        EXPECT_TRUE(R30ImageFits(code, 4, 3, 12));
    EXPECT_FALSE(R30ImageFits(0x42, 4, 3, 12)) << "no geometry for this model";
    EXPECT_FALSE(R30ImageFits(0x53, 4, 3, 13)) << "more bytes than the sizes say";
    // Zero width with zero bytes still matches the sizes but is refused.
    EXPECT_FALSE(R30ImageFits(0x53, 0, 3, 0));
    // 4000*2500 is exactly 10000000, so this refusal comes from the buffer limit alone, not from a
    // size mismatch.
    EXPECT_FALSE(R30ImageFits(0x53, 4000, 2500, 10000000)) << "larger than the image buffer";
    EXPECT_TRUE(V8ImageFits(1700, 1152, 1700 * 1152));
    // The V-8 check has no model code, and one byte short of groups*bytes is refused.
    EXPECT_FALSE(V8ImageFits(1700, 1152, 1700 * 1152 - 1));
}

// Without rotation, each group becomes a column read bottom first. Width is the group count
// rounded up to 32 (3 becomes 32), and height is the bytes per group.
TEST(ScanBitmap, V8ColumnsFromTheBottomUpBecomeRowsWithWhiteColumnsAtTheRight) {
    // 3 groups (columns) of 2 bytes (lines, bottom first).
    const Bytes bytes{10, 11, 20, 21, 30, 31};
    const DibImage image = BuildV8Bitmap(bytes, 3, 2, false, false);
    ASSERT_EQ(image.Width(), 32u);
    ASSERT_EQ(image.Height(), 2u);
    // Stored row 0 is shown at the top after the native transfer: the top line, byte 1.
    EXPECT_EQ(Bytes(image.Row(0), image.Row(0) + 4), (Bytes{11, 21, 31, 0xFF}));
    EXPECT_EQ(Bytes(image.Row(1), image.Row(1) + 4), (Bytes{10, 20, 30, 0xFF}));
    // Column 31, past the three groups, is padding and therefore white.
    EXPECT_EQ(image.Row(1)[31], 0xFF);
}

// At board size: 1203 groups round up to 38*32 = 1216 columns. Pixel (r, c) is group c's byte
// b-1-r; for example, r=0, c=0 reads bytes[1150], the last byte of the first group.
TEST(ScanBitmap, V8ColumnsMatchThePixelByPixelRuleAtBoardSize) {
    // Group bytes not a multiple of the row bands, groups not a multiple of 32.
    const std::uint32_t a = 1203, b = 1151;
    const Bytes bytes = Pattern(std::size_t{a} * b);
    const DibImage image = BuildV8Bitmap(bytes, a, b, false, false);
    ASSERT_EQ(image.Width(), 1216u);
    ASSERT_EQ(image.Height(), b);
    for (std::uint32_t r = 0; r < b; ++r) {
        for (std::uint32_t c = 0; c < a; ++c)
            ASSERT_EQ(image.Row(r)[c], bytes[std::size_t{c} * b + (b - 1 - r)]) << r << "," << c;
        ASSERT_TRUE(std::all_of(image.Row(r) + a, image.Row(r) + 1216, [](std::uint8_t v) {
            return v == 0xFF;
        })) << r;
    }
}

// Rotated, each 1152-byte group is a row as received; 1152 is already 36*32. The 40 rows are
// padded to 64 with white rows, and the fourth argument true makes the image colour.
TEST(ScanBitmap, V8RotatedGroupsAreRowsWithWhiteRowsAfterThem) {
    const Bytes bytes = Pattern(40 * 1152);
    const DibImage image = BuildV8Bitmap(bytes, 40, 1152, true, true);
    ASSERT_EQ(image.Width(), 1152u);
    ASSERT_EQ(image.Height(), 64u);
    EXPECT_TRUE(image.Colour());
    // Comparing 1152*40 bytes from row 0 relies on the rows being contiguous, with stride 1152 and
    // rows stored top to bottom.
    EXPECT_TRUE(std::equal(image.Row(0), image.Row(0) + 1152 * 40, bytes.begin()));
    EXPECT_TRUE(std::all_of(image.Row(40), image.Row(0) + 1152 * 64,
                            [](std::uint8_t b) { return b == 0xFF; }));
}

// The header is built from the image bytes themselves, which lets the assembler notice a changed
// byte once the whole image has arrived.
Bytes Header(std::uint16_t height, std::uint16_t width, const Bytes& image) {
    Bytes header(protocol::kImageHeaderSize);
    protocol::BuildImageHeader(height, width, 0, image, header.data());
    return header;
}

const SourceModel kR30{"R30", "R30Img.bmp", "R-30", "", "", "R30", "R30Tw.ini", false};

// Begin checks the header against the board's model, Append counts bytes in, and only the final
// byte yields Built.
TEST(ImageAssembler, BuildsOnceEveryTransferIsThereAndRefusesWhatCannotBeBuilt) {
    const Bytes image = Pattern(64 * 100);
    ImageAssembler assembler(kR30);
    assembler.SetBoard(0x53, false);
    ASSERT_EQ(assembler.Begin(Header(100, 64, image)).outcome, ImageAssembler::Outcome::Receiving);
    const auto half = assembler.Append(std::span(image).first(4096));
    EXPECT_EQ(half.outcome, ImageAssembler::Outcome::Receiving);
    // Progress is a percentage of 6400+6 bytes: 409600/6406 truncates to 63.
    EXPECT_EQ(half.progress, 4096 * 100 / (6400 + 6));
    const auto done = assembler.Append(std::span(image).subspan(4096));
    ASSERT_EQ(done.outcome, ImageAssembler::Outcome::Built);
    EXPECT_EQ(done.image.Width(), 64u);
    // After Built the assembler is no longer receiving, so the next Begin starts afresh.
    EXPECT_FALSE(assembler.Receiving());

    // Corrupted on the way: every byte arrives, nothing is built.
    Bytes corrupt = image;
    // One flipped bit keeps the size right, so the refusal comes only after every byte is in.
    corrupt[100] ^= 1;
    ASSERT_EQ(assembler.Begin(Header(100, 64, image)).outcome, ImageAssembler::Outcome::Receiving);
    EXPECT_EQ(assembler.Append(corrupt).outcome, ImageAssembler::Outcome::Refused);

    // A model without geometry, and sizes that do not match the bytes, are refused at once.
    assembler.SetBoard(0x42, false);
    // Code 0x42 has no geometry, so Begin refuses before any byte arrives.
    EXPECT_EQ(assembler.Begin(Header(100, 64, image)).outcome, ImageAssembler::Outcome::Refused);
    assembler.SetBoard(0x53, false);
    // A header claiming 101 lines of 64 bytes does not match the 6400 bytes it was built from.
    EXPECT_EQ(assembler.Begin(Header(101, 64, image)).outcome, ImageAssembler::Outcome::Refused);
    // A refused Begin leaves the assembler idle rather than half-receiving.
    EXPECT_FALSE(assembler.Receiving());
}

const SourceModel kV8{"V8", "V8Img.bmp", "V-8", "", "", "V8", "V8Tw.ini", true};

// Received transfer by transfer (lines cut across transfers, colour flag set), the bitmap is
// byte for byte the one built from the whole image: header, palette, lines and white padding.
TEST(ImageAssembler, EveryLayoutBuildsTheSameBitmapAsFromTheWholeImage) {
    struct Case {
        const char* name;
        const SourceModel& model;
        bool rotated;
        std::uint16_t height;  // P0-P1
        std::uint16_t width;   // P2-P3
    };
    // Expected widths: R-30 rows of 70 pad to 96. V-8 rotated has 1150-byte rows and 40 rows
    // padded to 64. V-8 columns have 40 groups padded to 64 columns of 1152 lines.
    const Case cases[] = {
        {"R-30, lines padded to 32", kR30, false, 90, 70},
        {"V-8 rotated, white rows after the groups", kV8, true, 40, 1150},
        {"V-8 groups as columns", kV8, false, 40, 1152},
    };
    for (const Case& c : cases) {
        const Bytes image = Pattern(std::size_t{c.height} * c.width);
        Bytes header(protocol::kImageHeaderSize);
        // A third argument of 1 sets the header's colour flag, hence true in the expected builds.
        protocol::BuildImageHeader(c.height, c.width, 1, image, header.data());
        ImageAssembler assembler(c.model);
        assembler.SetBoard(0x53, c.rotated);
        ASSERT_EQ(assembler.Begin(header).outcome, ImageAssembler::Outcome::Receiving) << c.name;
        ImageAssembler::Step step;
        // The image is fed in 1000-byte transfers. None of the sizes (6300, 46000, 46080) is a
        // multiple of 1000, so the last transfer is short and lines break across transfers.
        for (std::size_t at = 0; at < image.size(); at += 1000)
            step = assembler.Append(
                std::span(image).subspan(at, std::min<std::size_t>(1000, image.size() - at)));
        // Only the last step's outcome is kept; each earlier step overwrites it.
        ASSERT_EQ(step.outcome, ImageAssembler::Outcome::Built) << c.name;
        // V-8 takes groups (the header height) first, while R-30 takes width first.
        const DibImage expected = c.model.v8
                                      ? BuildV8Bitmap(image, c.height, c.width, true, c.rotated)
                                      : BuildR30Bitmap(image, c.width, c.height, true);
        // Block and BlockSize cover the whole bitmap, so header and palette are compared along
        // with pixels.
        ASSERT_EQ(step.image.BlockSize(), expected.BlockSize()) << c.name;
        EXPECT_TRUE(std::equal(expected.Block(), expected.Block() + expected.BlockSize(),
                               step.image.Block()))
            << c.name;
    }
}

// The window hands the board's layout over while the listening thread receives: an image is
// built by the layout its header found, whatever comes in before its last byte.
TEST(ImageAssembler, AnImageKeepsTheLayoutItBeganWith) {
    const std::uint16_t groups = 40;
    const std::uint16_t groupBytes = 1152;
    const Bytes image = Pattern(std::size_t{groups} * groupBytes);
    Bytes header(protocol::kImageHeaderSize);
    protocol::BuildImageHeader(groups, groupBytes, 0, image, header.data());
    for (const bool rotatedAtHeader : {false, true}) {
        ImageAssembler assembler(kV8);
        assembler.SetBoard(0x53, rotatedAtHeader);
        ASSERT_EQ(assembler.Begin(header).outcome, ImageAssembler::Outcome::Receiving);
        // The layout flips between Begin and the data; the image must still follow the layout in
        // force at Begin.
        assembler.SetBoard(0x53, !rotatedAtHeader);
        const ImageAssembler::Step step = assembler.Append(image);
        ASSERT_EQ(step.outcome, ImageAssembler::Outcome::Built) << rotatedAtHeader;
        const DibImage expected = BuildV8Bitmap(image, groups, groupBytes, false, rotatedAtHeader);
        // The two layouts give different widths (64 against 1152), so a wrong layout already fails
        // here.
        EXPECT_EQ(step.image.Width(), expected.Width()) << rotatedAtHeader;
        ASSERT_EQ(step.image.BlockSize(), expected.BlockSize()) << rotatedAtHeader;
        EXPECT_TRUE(std::equal(expected.Block(), expected.Block() + expected.BlockSize(),
                               step.image.Block()))
            << rotatedAtHeader;
    }
}

}  // namespace
}  // namespace deskmate::twain
