// The BMP of the file transfer, and the reader that takes such a file as a scan: row order,
// palette and the files it must refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "TempDir.h"
#include "twain/BmpFile.h"
#include "twain/Palette.h"

namespace deskmate::twain {
namespace {

namespace fs = std::filesystem;

class BmpFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(m_temp.Path().empty()); }

    // Fills a 5-wide, 3-high image with an 8-byte stride, where byte c of row r is 10*r+c, writes
    // it, and returns the file's bytes.
    std::vector<std::uint8_t> WriteSample(bool colour, const std::string& path) {
        DibImage image = DibImage::Create(5, 3, 8, colour);
        for (std::uint32_t r = 0; r < 3; ++r) {
            for (std::uint32_t c = 0; c < 8; ++c)
                image.Row(r)[c] = static_cast<std::uint8_t>(10 * r + c);
        }
        EXPECT_TRUE(WriteBmpFile(image, path));
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::TempDir m_temp;
    const fs::path& m_dir = m_temp.Path();
};

TEST_F(BmpFileTest, WritesTheBlockWithRowsLastStoredFirstAndReadsItBack) {
    const std::string path = (m_dir / "sample.bmp").string();
    const std::vector<std::uint8_t> bytes = WriteSample(true, path);
    // 14 bytes of file header, a 40-byte info header with 256 four-byte palette entries (1064),
    // and 3 rows of 8 bytes.
    ASSERT_EQ(bytes.size(), 14u + 1064u + 3u * 8u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 14 + 1064 + 24);
    // The pixels start at 14 + 1064 = 1078, straight after the palette.
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 1078);
    // BMP rows are stored bottom-up: the file's first row is image row 2, whose byte 0 is 10*2+0 =
    // 20.
    EXPECT_EQ(bytes[1078], 20);      // the file's first row is stored row 2
    EXPECT_EQ(bytes[1078 + 16], 0);  // its last row is stored row 0

    std::string error;
    DibImage back = ReadBmpFile(path, error);
    ASSERT_FALSE(back.Empty()) << error;
    EXPECT_EQ(back.Width(), 5u);
    EXPECT_EQ(back.Height(), 3u);
    EXPECT_EQ(back.Stride(), 8u);
    EXPECT_TRUE(back.Colour());
    // Reading back puts the rows in image order again: row 2, byte 7 is 10*2+7 = 27.
    EXPECT_EQ(back.Row(0)[3], 3);
    EXPECT_EQ(back.Row(2)[7], 27);

    WriteSample(false, path);
    EXPECT_FALSE(ReadBmpFile(path, error).Colour());
}

TEST_F(BmpFileTest, RefusesFilesItCannotTakeAsAScan) {
    const std::string good = (m_dir / "good.bmp").string();
    const std::vector<std::uint8_t> sample = WriteSample(false, good);
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"truncated pixels", [](auto& b) { b.resize(b.size() - 1); }},
        {"truncated header", [](auto& b) { b.resize(60); }},
        {"not BM", [](auto& b) { b[0] = 'P'; }},
        {"24 bits", [](auto& b) { b[14 + 14] = 24; }},
        {"compressed", [](auto& b) { b[14 + 16] = 1; }},
        {"16 colours", [](auto& b) { b[14 + 32] = 16; }},
        {"top-down", [](auto& b) { b[14 + 8] = 0xFD, b[14 + 9] = b[14 + 10] = b[14 + 11] = 0xFF; }},
        {"zero width", [](auto& b) { b[14 + 4] = 0; }},
        {"huge width", [](auto& b) { b[14 + 4] = b[14 + 5] = b[14 + 6] = 0xFF; }},
        {"other pixel offset", [](auto& b) { b[10] = 0x40; }},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = sample;
        c.damage(bytes);
        const std::string path = (m_dir / "bad.bmp").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::string error;
        // A refused file yields an empty image and a non-empty error.
        EXPECT_TRUE(ReadBmpFile(path, error).Empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_TRUE(ReadBmpFile((m_dir / "missing.bmp").string(), error).Empty());
    // Writing into a folder that does not exist must return false.
    EXPECT_FALSE(
        WriteBmpFile(DibImage::Create(4, 4, 4, false), (m_dir / "no/such/dir.bmp").string()));
}

// A grey entry repeats the index in all three channels; a colour index gives red from its top
// three bits, green from the next three and blue from the low two, so 0b100'001'01 is red 4, green
// 1, blue 1.
TEST(Palette, ColourEntriesFollowTheThreeThreeTwoLevels) {
    EXPECT_EQ(PaletteEntry(false, 77), (Rgb{77, 77, 77}));
    EXPECT_EQ(PaletteEntry(true, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(PaletteEntry(true, 255), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(PaletteEntry(true, 0b100'001'01), (Rgb{0x9F, 0x20, 0x40}));
    EXPECT_EQ(PaletteEntry(true, 0b011'111'10), (Rgb{0x60, 0xFF, 0xBF}));
}

}  // namespace
}  // namespace deskmate::twain
