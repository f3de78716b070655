#pragma once
// BMP file images as item pictures carry them inside "Picture.Data".

#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace deskmate::hfdesigner {

// Decodes a BMP file image through imaging::DecodeBmpFile, bounded by kMaxPicturePixels.
// Returns an RGB32 image, or a null image with `error` set.
QImage DecodeBmp(std::span<const std::uint8_t> data, std::string& error);

// Encodes `image` as a 24-bit bottom-up BMP file image (alpha is dropped). A null image gives
// an empty result.
std::vector<std::uint8_t> EncodeBmp(const QImage& image);

}  // namespace deskmate::hfdesigner
