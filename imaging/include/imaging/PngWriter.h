#pragma once
// PNG through libpng with the library's defaults (8 bits per channel, RGB, default compression
// and filters).

#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "imaging/PixelDensity.h"

namespace deskmate::imaging {

// The PNG file bytes of `image` (any depth; converted to 24-bit first). Empty on failure. A known
// `density` goes into the pHYs chunk (pixels per metre, rounded).
std::vector<std::uint8_t> EncodePng(const QImage& image, PixelDensity density = {});

// EncodePng written to `path` through platform::FileWriter. False with `error` set on failure.
bool WritePng(const QString& path, const QImage& image, QString* error = nullptr,
              PixelDensity density = {});

}  // namespace deskmate::imaging
