#pragma once
// Reading the device-independent bitmap a TWAIN native transfer hands over into a QImage, through
// imaging::DecodeDib with the sheet's bounds. The block comes from a data source, so every size
// in it is checked against the block before anything is allocated.

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace deskmate::image {

// Largest sheet accepted, either side: far beyond any board's, small enough to bound memory.
inline constexpr std::int32_t kMaxDibSide = 30000;

// The image in its own depth (as imaging::DecodeDib gives it), or a null image with `error`
// saying why (truncated block, compressed, unknown depth, too large).
QImage ReadDib(const std::uint8_t* block, std::size_t size, QString* error = nullptr);

}  // namespace deskmate::image
