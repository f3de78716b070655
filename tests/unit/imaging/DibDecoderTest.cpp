// The one bitmap decoder: every header, depth and mask form a data source or a picture may carry
// shows the same picture, bare and behind a file header; bounds refuse before allocating.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/DibDecoder.h"

namespace deskmate::imaging {
namespace {

// The first value is the largest side accepted, since a width of 1001 is refused under it. The
// second value is a pixel bound, and at 0 it lets the 992 x 992 picture through in the bounds
// test, where a bound of 500 * 500 refuses it.
constexpr DibBounds kBounds{1000, 0};

// Colours with every channel 0 or 255, exact in every depth down to 5 bits a channel.
const std::vector<QRgb> kColours = {qRgb(255, 0, 0),     qRgb(0, 255, 0), qRgb(0, 0, 255),
                                    qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(255, 255, 0)};

// One header, depth and mask combination to build, and the QImage format the decoder is expected
// to return for it.
struct Form {
    const char* what;
    std::uint32_t header;  // 12 (core), 40 (info) or 108 (V4)
    std::uint16_t bits;
    std::vector<std::uint32_t> masks;  // red, green, blue: bit fields when given
    // Written as a negative height, and only in 40- and 108-byte headers; the 12-byte header has
    // no sign and is always bottom-up here.
    bool topDown = false;
    // For depths up to 8 the palette is always 1 << bits entries whatever this says. Above 8 this
    // many 4-byte entries are reserved, left zero, between the header and the rows, and the count
    // is written at offset 32 so the decoder must skip them.
    std::uint32_t coloursUsed = 0;  // above 8 bits: a display table the rows follow
    // The default, 32-bit RGB, is what the 16- and 32-bit forms expect.
    QImage::Format format = QImage::Format_RGB32;
};

// Writes `v` little-endian into `bytes` bytes from `at`; the caller must have sized `b` to hold
// them.
void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// Scales an 8-bit channel into the bits of `mask`.
std::uint32_t Into(std::uint32_t mask, int value) {
    // The mask's lowest set bit gives the shift, and mask >> shift is the channel's largest value.
    // For example, green 0x07E0 gives shift 5 and largest 63, so 255 becomes 63 << 5 = 0x07E0 and
    // 0 stays 0. Because every channel in kColours is 0 or 255, the truncating division loses
    // nothing.
    const int shift = std::countr_zero(mask);
    return ((std::uint32_t(value) * (mask >> shift) / 255) << shift) & mask;
}

// The shown picture, 3 x 2: colour indices; a 1-bit form has two colours.
int IndexAt(const Form& f, int x, int y) {
    // A 1-bit form gets a checkerboard of indices 0 and 1. Every other form gets indices 0 to 5,
    // one per kColours entry, so each pixel has its own colour.
    return f.bits == 1 ? (x + y) % 2 : y * 3 + x;
}

std::vector<std::uint8_t> Bitmap(const Form& f) {
    const int width = 3;
    const int height = 2;
    const bool core = f.header == 12;
    // Core palette entries are blue, green, red; the others add a fourth, zero byte.
    const std::size_t entry = core ? 3 : 4;
    const std::size_t palette = f.bits <= 8 ? (std::size_t(1) << f.bits) : f.coloursUsed;
    // Twelve bytes of separate masks follow only a 40-byte header; a 108-byte header carries them
    // inside itself at offset 40.
    const std::size_t masks = !f.masks.empty() && f.header == 40 ? 12 : 0;
    // Rows round up to whole 32-bit words: 3 pixels at 24 bits is 72 bits, giving 3 words or 12
    // bytes, while 1 bit gives 4 bytes and 16 bits gives 8.
    const std::size_t stride = ((std::size_t(width) * f.bits + 31) / 32) * 4;
    // Offset of the first row, for example 40 + 0 + 256 * 4 = 1064 for the 8-bit info form.
    const std::size_t rows = f.header + masks + palette * entry;
    std::vector<std::uint8_t> b(rows + stride * height, 0);
    Put(b, 0, f.header, 4);
    // The 12-byte header has 16-bit width, height, plane count and bit count, and no compression
    // or colour count fields.
    if (core) {
        Put(b, 4, width, 2);
        Put(b, 6, height, 2);
        Put(b, 8, 1, 2);
        Put(b, 10, f.bits, 2);
    } else {
        Put(b, 4, width, 4);
        // Negating gives -2 for top-down, which the cast stores as 0xFFFFFFFE.
        Put(b, 8, std::uint32_t(f.topDown ? -height : height), 4);
        Put(b, 12, 1, 2);
        Put(b, 14, f.bits, 2);
        // Compression 3 (bit fields) whenever masks are given, for the V4 header as well as the
        // info one.
        Put(b, 16, f.masks.empty() ? 0 : 3, 4);
        Put(b, 32, f.coloursUsed, 4);
        for (std::size_t i = 0; i < f.masks.size(); ++i) Put(b, 40 + 4 * i, f.masks[i], 4);
    }
    // Only depths up to 8 fill their entries; the 24-bit form's reserved table stays zero. Entries
    // past the sixth colour get a filler that the picture never uses.
    for (std::size_t i = 0; i < palette && f.bits <= 8; ++i) {
        const QRgb c = i < kColours.size() ? kColours[i] : qRgb(9, 9, 9);
        b[f.header + masks + i * entry] = std::uint8_t(qBlue(c));
        b[f.header + masks + i * entry + 1] = std::uint8_t(qGreen(c));
        b[f.header + masks + i * entry + 2] = std::uint8_t(qRed(c));
    }
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store picture row y at row height - 1 - y, so row 0 of the picture is
        // the last in the data.
        std::uint8_t* row = b.data() + rows + stride * std::size_t(f.topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const int index = IndexAt(f, x, y);
            const QRgb c = kColours[std::size_t(index)];
            switch (f.bits) {
                case 1:
                    // The leftmost pixel takes the highest bit: x = 2 sets bit 5 of byte 0.
                    row[x / 8] |= std::uint8_t(index << (7 - x % 8));
                    break;
                case 4:
                    // The first pixel of each byte takes the high nibble.
                    row[x / 2] |= std::uint8_t(index << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[x] = std::uint8_t(index);
                    break;
                case 24:
                case 32: {
                    // Without masks, 24- and 32-bit pixels are both blue, green, red at x * 3 or x
                    // * 4, and the 32-bit fourth byte stays zero.
                    if (f.masks.empty()) {
                        const std::size_t at = std::size_t(x) * (f.bits / 8);
                        row[at] = std::uint8_t(qBlue(c));
                        row[at + 1] = std::uint8_t(qGreen(c));
                        row[at + 2] = std::uint8_t(qRed(c));
                        break;
                    }
                    // With masks, the three scaled channels are packed into one 32-bit value and
                    // stored little-endian at 4 bytes a pixel.
                    const std::uint32_t v = Into(f.masks[0], qRed(c)) |
                                            Into(f.masks[1], qGreen(c)) |
                                            Into(f.masks[2], qBlue(c));
                    std::vector<std::uint8_t> bytes(4);
                    Put(bytes, 0, v, 4);
                    std::copy(bytes.begin(), bytes.end(), row + 4 * x);
                    break;
                }
                case 16: {
                    // With no masks, 16 bits means 5-5-5 with the top bit unused, so red 255
                    // becomes 0x7C00; the decoder has to assume the same layout.
                    const std::vector<std::uint32_t> m =
                        f.masks.empty() ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                                        : f.masks;
                    const std::uint32_t v =
                        Into(m[0], qRed(c)) | Into(m[1], qGreen(c)) | Into(m[2], qBlue(c));
                    row[2 * x] = std::uint8_t(v);
                    row[2 * x + 1] = std::uint8_t(v >> 8);
                    break;
                }
            }
        }
    }
    return b;
}

// The same bitmap as a BMP file image, its rows where the file header says.
std::vector<std::uint8_t> FileImage(const std::vector<std::uint8_t>& dib, std::size_t rowsAt) {
    // The 14-byte file header is "BM", the total size at offset 2, zero reserved bytes, and at
    // offset 10 the rows' offset counted from the start of the file.
    std::vector<std::uint8_t> file(14 + dib.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    Put(file, 2, std::uint32_t(file.size()), 4);
    Put(file, 10, std::uint32_t(14 + rowsAt), 4);
    std::copy(dib.begin(), dib.end(), file.begin() + 14);
    return file;
}

TEST(DibDecoder, EveryHeaderDepthAndMaskShowsThePicture) {
    const Form forms[] = {
        {"core 1-bit", 12, 1, {}, false, 0, QImage::Format_Mono},
        {"core 8-bit", 12, 8, {}, false, 0, QImage::Format_Indexed8},
        {"core 24-bit", 12, 24, {}, false, 0, QImage::Format_BGR888},
        {"info 1-bit top-down", 40, 1, {}, true, 0, QImage::Format_Mono},
        {"info 4-bit", 40, 4, {}, false, 0, QImage::Format_Indexed8},
        {"info 8-bit top-down", 40, 8, {}, true, 0, QImage::Format_Indexed8},
        {"info 16-bit 5-5-5", 40, 16, {}},
        {"info 16-bit 5-6-5 fields", 40, 16, {0xF800, 0x07E0, 0x001F}},
        {"info 24-bit with a display table", 40, 24, {}, false, 3, QImage::Format_BGR888},
        {"info 32-bit", 40, 32, {}},
        {"info 32-bit fields, red low", 40, 32, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {"V4 32-bit fields in the header", 108, 32, {0xFF000000, 0x00FF0000, 0x0000FF00}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const std::vector<std::uint8_t> dib = Bitmap(f);
        // Same stride formula as Bitmap, so the bitmap's size less two rows is exactly where its
        // rows begin.
        const std::size_t stride = ((3u * f.bits + 31) / 32) * 4;
        std::string error;
        // The bare bitmap and the file image must decode to the same picture. Both calls share
        // `error`, so a message shown below may come from either call.
        const QImage bare = DecodeDib(dib, kBounds, error);
        const QImage file = DecodeBmpFile(FileImage(dib, dib.size() - 2 * stride), kBounds, error);
        for (const QImage& image : {bare, file}) {
            ASSERT_FALSE(image.isNull()) << error;
            // Palette depths come back as Mono (1-bit) or Indexed8 (4- and 8-bit), 24-bit as
            // BGR888, and 16 and 32 bits as RGB32.
            EXPECT_EQ(image.format(), f.format);
            ASSERT_EQ(image.size(), QSize(3, 2));
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    // For the 1-bit forms the expected colours are the first two entries, read
                    // through the decoded palette.
                    EXPECT_EQ(image.pixel(x, y), kColours[std::size_t(IndexAt(f, x, y))])
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(DibDecoder, SizesFromOutsideAreRefusedBeforeAllocating) {
    const auto good = Bitmap({"8-bit", 40, 8, {}});
    // A copy of the good 8-bit bitmap with one field overwritten.
    auto set = [&good](std::size_t at, std::uint32_t v, int bytes) {
        auto b = good;
        Put(b, at, v, bytes);
        return b;
    };
    // 1-bit rows of 992 x 992 pixels in 124 KiB: within the sides, past the pixel bound.
    Form bitonal{"1-bit", 40, 1, {}};
    // 992 1-bit pixels need (992 + 31) / 32 * 4 = 124 bytes a row, so 992 rows take 124 * 992
    // bytes. That keeps the data complete, and 992 * 992 = 984064 pixels exceeds 500 * 500.
    auto large = Bitmap(bitonal);
    Put(large, 4, 992, 4);
    Put(large, 8, 992, 4);
    large.resize(large.size() + 124 * 992);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        DibBounds bounds;
        const char* error;
    };
    // In turn the cases are: a header size larger than the block, an unknown size, compression 1,
    // compression 3 on an 8-bit depth, 7 bits, 257 colours for 8 bits, and width 1001. Height
    // 0x80000000 is the lowest int32, whose negation is not a height. Height 900 needs 900 rows of
    // 4 bytes where the block holds 2.
    const Case cases[] = {
        {"header past the end", set(0, 0xFFFFFFF0u, 4), kBounds, "past the end"},
        {"unknown header", set(0, 20, 4), kBounds, "header size 20"},
        {"run-length compressed", set(16, 1, 4), kBounds, "compress"},
        {"fields on 8 bits", set(16, 3, 4), kBounds, "bit fields"},
        {"seven bits", set(14, 7, 2), kBounds, "bit count 7"},
        {"palette over the depth", set(32, 257, 4), kBounds, "palette"},
        {"side over the bound", set(4, 1001, 4), kBounds, "out of range"},
        {"top-down of the lowest height", set(8, 0x80000000u, 4), kBounds, "out of range"},
        {"rows past the end", set(8, 900, 4), kBounds, "past the end"},
        {"pixels over the bound", large, {1000, 500 * 500}, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_TRUE(DecodeDib(c.block, c.bounds, error).isNull());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    // Under kBounds the same large picture decodes, so its refusal above came from the pixel bound
    // alone.
    EXPECT_FALSE(DecodeDib(large, kBounds, error).isNull()) << error;
    // A rows offset of 14 + 9999 lies beyond the file, so the file header's offset is checked
    // against the data too.
    EXPECT_TRUE(DecodeBmpFile(FileImage(good, 9999), kBounds, error).isNull());
    EXPECT_NE(error.find("past the end"), std::string::npos) << error;
}

}  // namespace
}  // namespace deskmate::imaging
