#pragma once
// Reading the device-independent bitmap a TWAIN native transfer hands over (BITMAPINFOHEADER,
// palette, rows bottom-up unless the height is negative) into a QImage. The block comes from a
// data source, so every size in it is checked against the block before anything is allocated.

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace deskmate::image {

// Largest sheet accepted, either side: far beyond any board's, small enough to bound memory.
inline constexpr std::int32_t kMaxDibSide = 30000;

// The image in its own depth (1/4/8-bit indexed with the bitmap's palette, 24 or 32-bit), or a
// null image with `error` saying why (truncated block, compressed, unknown depth, too large).
QImage ReadDib(const std::uint8_t* block, std::size_t size, QString* error = nullptr);

}  // namespace deskmate::image
