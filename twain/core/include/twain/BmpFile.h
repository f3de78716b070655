#pragma once
// The file transfer's BMP and its reverse. The file holds the image block unchanged behind a
// 14-byte file header, with the rows written from the last stored row to the first, so the
// file shows stored row 0 at its top, as the native and memory transfers do.

#include <string>

#include "twain/DibImage.h"

namespace deskmate::twain {

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpPixelOffset = kBmpFileHeaderSize + kDibHeaderSize;  // 1078

// Creates or replaces `path`, whole or not at all (platform::FileWriter). False when the file
// cannot be created or a write fails.
bool WriteBmpFile(const DibImage& image, const std::string& path);

// Reads an 8-bit, uncompressed, bottom-up BMP with a 40-byte header and 256 palette entries (the
// form WriteBmpFile writes). Anything else, or a file shorter than its geometry, gives an empty
// image and the reason in `error`. The colour flag is set when the palette is not grey.
DibImage ReadBmpFile(const std::string& path, std::string& error);

}  // namespace deskmate::twain
