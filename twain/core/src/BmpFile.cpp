/*
 * Saves and loads 8-bit palette images as BMP files. WriteBmpFile puts a BMP file header in front
 * of the image's own header block, then writes the rows from the highest index down to 0.
 * ReadBmpFile accepts only an uncompressed 8-bit file with a full 256-entry palette at the fixed
 * pixel offset. It checks the size against fixed bounds, then fills a new DibImage row by row in
 * the same order.
 */
#include "twain/BmpFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/FileWriter.h"
#include "twain/Palette.h"

namespace deskmate::twain {
namespace {

// Bounds a file read from outside: the largest board image is far below this.
constexpr std::uint64_t kMaxPixelBytes = 64ull << 20;
// Each side must also fit in 16 bits, since the byte bound alone would let a single row grow far
// wider.
constexpr std::uint32_t kMaxSide = 65535;

// Closes the stream on every return of ReadBmpFile, the early error returns included.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian, as BMP fields are stored: 0x1234 is written as 34 12.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

bool WriteBmpFile(const DibImage& image, const std::string& path) {
    if (image.Empty()) {
        return false;
    }
    // The application names the file, and may keep it: written as every file a user keeps is.
    platform::FileWriter file(path);
    std::uint8_t header[kBmpFileHeaderSize] = {'B', 'M'};
    // The total file size is the file header plus the image's whole block; the two 16-bit fields
    // after it are reserved and stay zero.
    Put32(header + 2, static_cast<std::uint32_t>(image.BlockSize() + kBmpFileHeaderSize));
    Put16(header + 6, 0);
    Put16(header + 8, 0);
    Put32(header + 10, kBmpPixelOffset);
    auto bytes = [](const void* at, std::size_t size) {
        return std::string_view(static_cast<const char*>(at), size);
    };
    bool ok = file.Open() && file.Write(bytes(header, sizeof header)) &&
              file.Write(bytes(image.Block(), kDibHeaderSize));
    // Rows go out from the highest index down to 0. The && chain stops at the first failed write,
    // and Commit runs only when open and every write succeeded.
    for (std::uint32_t row = image.Height(); ok && row-- > 0;) {
        ok = file.Write(bytes(image.Row(row), image.Stride()));
    }
    return ok && file.Commit();
}

DibImage ReadBmpFile(const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return {};
    }
    // The fixed pixel offset covers the file header, the info header and the 256 palette entries,
    // all read in this one call and used from here.
    std::uint8_t head[kBmpPixelOffset];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head || head[0] != 'B' ||
        head[1] != 'M') {
        error = path + " is not a BMP file";
        return {};
    }
    const std::uint8_t* info = head + kBmpFileHeaderSize;
    const std::uint32_t width = Get32(info + 4);
    const std::uint32_t height = Get32(info + 8);
    const std::uint32_t coloursUsed = Get32(info + 32);
    // Info header offsets: 14 is the bit count, 16 the compression (0 for none) and 32 the colours
    // used, where 0 also means a full palette.
    if (Get32(head + 10) != kBmpPixelOffset || Get32(info) != kBitmapInfoHeaderSize ||
        Get16(info + 14) != 8 || Get32(info + 16) != 0 ||
        (coloursUsed != 0 && coloursUsed != 256)) {
        error = path + " is not an uncompressed 8-bit BMP with a 256-colour palette";
        return {};
    }
    // A negative (top-down) height reads as a huge unsigned value and fails here too.
    const std::uint32_t stride = (width + 3) & ~3u;
    // The stride is the width rounded up to 4 bytes, so 201 gives 204. 65535 × 65535 passes the
    // side checks but not the 64 MiB byte bound; 8000 × 8000, at 64,000,000 bytes, passes both.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t{stride} * height > kMaxPixelBytes) {
        error = path + " has an unsupported size";
        return {};
    }
    bool colour = false;
    // The palette is grey only if entry i holds i in its first three bytes for all 256 entries.
    // The first entry that differs marks the image as colour and ends the loop.
    for (int i = 0; i < 256 && !colour; ++i) {
        const std::uint8_t* q = info + kBitmapInfoHeaderSize + 4 * i;
        colour = !(q[0] == i && q[1] == i && q[2] == i);
    }
    DibImage image = DibImage::Create(width, height, stride, colour);
    if (image.Empty()) {
        error = "no memory for " + path;
        return {};
    }
    std::memcpy(image.Palette(), info + kBitmapInfoHeaderSize, kPaletteBytes);
    // Rows are read in the order WriteBmpFile writes them. A short read drops the partly filled
    // image and returns an empty one.
    for (std::uint32_t row = height; row-- > 0;) {
        if (std::fread(image.Row(row), 1, stride, file.get()) != stride) {
            error = path + " is shorter than its header says";
            return {};
        }
    }
    return image;
}

}  // namespace deskmate::twain
