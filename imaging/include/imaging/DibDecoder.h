#pragma once
// The device-independent bitmap, wherever it reaches us: the block a TWAIN native transfer
// hands over, and the BMP file image (the same bitmap behind a 14-byte file header) that item
// pictures carry. Core (12-byte), info (40-byte) and later (V4, V5) headers; 1, 4, 8, 16, 24 and
// 32 bits per pixel, uncompressed, or with bit-field masks for 16 and 32; rows bottom-up unless
// the height is negative.
//
// The bytes come from outside (a data source, a file from elsewhere): every size in them is
// checked against the bytes and against the caller's bounds before anything is allocated or
// read. Threads: any; nothing is shared.

#include <QImage>
#include <cstdint>
#include <span>
#include <string>

namespace deskmate::imaging {

// What a caller lets a bitmap make it allocate.
struct DibBounds {
    std::int64_t maxSide = 0;    // either side, in pixels
    std::int64_t maxPixels = 0;  // width x height; 0 leaves only the side bound
};

// Decodes the bitmap whose header starts `block`; its palette and rows follow the header (and
// the masks a 40-byte header has after it). The image keeps the bitmap's depth as near as Qt
// allows: 1 bit Mono and 4 or 8 bits Indexed8, each with the bitmap's palette (indices past a
// short palette show black); 24 bits BGR888; 32 bits and bit fields RGB32, opaque. A null
// image with `error` set says why it was refused.
QImage DecodeDib(std::span<const std::uint8_t> block, const DibBounds& bounds, std::string& error);

// The same for a BMP file image: "BM", the file header, then the bitmap, whose rows start where
// the file header says.
QImage DecodeBmpFile(std::span<const std::uint8_t> file, const DibBounds& bounds,
                     std::string& error);

}  // namespace deskmate::imaging
