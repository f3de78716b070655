// The native transfer's bitmap block: depths, row order, and blocks that lie about their size.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/DibReader.h"

namespace deskmate::image {
namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// An 8-bit bottom-up bitmap (as our data sources hand over) of w x h whose shown row y holds
// index y * 10 + x, with a grey palette reversed (index i -> 255 - i).
std::vector<std::uint8_t> Dib8(int w, int h, int height = 0) {
    const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
    std::vector<std::uint8_t> b(40 + 1024 + stride * std::size_t(h));
    Put32(b, 0, 40);
    Put32(b, 4, std::uint32_t(w));
    Put32(b, 8, std::uint32_t(height != 0 ? height : h));
    b[12] = 1;
    b[14] = 8;
    for (int i = 0; i < 256; ++i) {
        b[40 + 4 * i] = b[40 + 4 * i + 1] = b[40 + 4 * i + 2] = std::uint8_t(255 - i);
    }
    const bool topDown = height < 0;
    for (int y = 0; y < h; ++y) {
        const int stored = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x)
            b[1064 + stride * std::size_t(stored) + x] = std::uint8_t(y * 10 + x);
    }
    return b;
}

TEST(DibReader, EightBitBottomUpAndTopDown) {
    for (bool topDown : {false, true}) {
        const auto block = Dib8(5, 3, topDown ? -3 : 0);
        QString error;
        const QImage image = ReadDib(block.data(), block.size(), &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        ASSERT_EQ(image.size(), QSize(5, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const int v = 255 - (y * 10 + x);
                EXPECT_EQ(image.pixel(x, y), qRgb(v, v, v)) << x << "," << y;
            }
    }
}

TEST(DibReader, TwentyFourBitIsBlueGreenRed) {
    std::vector<std::uint8_t> b(40 + 8 * 2, 0);  // 2 x 2, rows of 6 bytes padded to 8
    Put32(b, 0, 40);
    Put32(b, 4, 2);
    Put32(b, 8, 2);
    b[14] = 24;
    b[40 + 8] = 3, b[40 + 9] = 2, b[40 + 10] = 1;  // stored row 1 = shown row 0, pixel 0
    const QImage image = ReadDib(b.data(), b.size());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));
}

TEST(DibReader, RefusesBlocksThatDoNotHoldWhatTheyClaim) {
    auto truncated = Dib8(5, 3);
    truncated.pop_back();
    auto huge = Dib8(5, 3);
    Put32(huge, 4, 1u << 30);
    auto compressed = Dib8(5, 3);
    compressed[16] = 1;
    auto depth = Dib8(5, 3);
    depth[14] = 7;
    auto palette = Dib8(5, 3);
    Put32(palette, 32, 257);
    auto header = Dib8(5, 3);
    Put32(header, 0, 0xFFFFFFF0u);
    for (const auto* block : {&truncated, &huge, &compressed, &depth, &palette, &header}) {
        QString error;
        EXPECT_TRUE(ReadDib(block->data(), block->size(), &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(ReadDib(nullptr, 0).isNull());
}

}  // namespace
}  // namespace deskmate::image
