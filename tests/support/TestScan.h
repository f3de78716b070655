#pragma once
// Scans for the no-UI acquisition: a BMP whose stored row r, pixel c holds (3r + c) mod 256.

#include <cstdint>
#include <string>

#include "twain/BmpFile.h"
#include "twain/DibImage.h"

namespace deskmate::testing {

inline std::uint8_t ScanPixel(std::uint32_t row, std::uint32_t column) {
    return static_cast<std::uint8_t>(row * 3 + column);
}

inline bool WriteTestScan(const std::string& path, std::uint32_t width, std::uint32_t height,
                          bool colour) {
    const std::uint32_t stride = (width + 3) & ~3u;
    twain::DibImage image = twain::DibImage::Create(width, height, stride, colour);
    for (std::uint32_t r = 0; r < height; ++r) {
        for (std::uint32_t c = 0; c < stride; ++c) image.Row(r)[c] = ScanPixel(r, c);
    }
    return twain::WriteBmpFile(image, path);
}

}  // namespace deskmate::testing
