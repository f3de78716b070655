#pragma once
// A read-only view of a 24-bit image, as the image window holds the scanned body.

#include <cstddef>
#include <cstdint>

namespace deskmate::projector {

// Order of the three bytes of a pixel in memory: QImage's RGB888 is Rgb, a 24-bit DIB is Bgr.
enum class ChannelOrder { Rgb, Bgr };

struct RgbImageView {
    const std::uint8_t* pixels = nullptr;  // first byte of the top row; not owned
    int width = 0;
    int height = 0;
    // Bytes from the start of one row to the start of the row below it; at least width * 3 in
    // magnitude. Negative for a bottom-up bitmap whose `pixels` points at its last stored row.
    std::ptrdiff_t stride = 0;
    ChannelOrder order = ChannelOrder::Rgb;

    bool IsValid() const {
        const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * 3;
        return pixels != nullptr && width > 0 && height > 0 &&
               (stride >= rowBytes || -stride >= rowBytes);
    }
    const std::uint8_t* Row(int y) const { return pixels + stride * y; }
};

}  // namespace deskmate::projector
