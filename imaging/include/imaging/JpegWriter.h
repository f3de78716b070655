#pragma once
// JPEG through libjpeg-turbo: baseline (not progressive), quality 75, 4:1:1 chroma sampling
// (luminance 4 x 1, both chroma components 1 x 1) and an empty comment marker, as the board's
// PC software has always written its sheets.

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "imaging/PixelDensity.h"

namespace deskmate::imaging {

inline constexpr int kJpegQuality = 75;

// The JPEG file bytes of `image` (any depth; 24-bit is used as it is, others are converted).
// Empty when the image is null or the encoder failed. A known `density` goes into the JFIF header
// in dots per inch; otherwise the header gives only the 1 : 1 aspect.
std::vector<std::uint8_t> EncodeJpeg(const QImage& image, PixelDensity density = {});

// EncodeJpeg written to `path` through platform::FileWriter. False with `error` set on failure.
bool WriteJpeg(const QString& path, const QImage& image, QString* error = nullptr,
               PixelDensity density = {});

}  // namespace deskmate::imaging
