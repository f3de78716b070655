#pragma once
// The floors the overlay's warp and filter are measured against: OpenCV at one thread, on plain
// byte buffers (no Qt, none of our code).

#include <array>
#include <cstdint>
#include <vector>

namespace floors {

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // rows of width * 3, no padding
};

// warpPerspective (bilinear, white border) of `source` onto a width x height canvas, the source's
// corners going to `quad` (x, y pairs: top-left, top-right, bottom-right, bottom-left).
void WarpPerspective(const Rgb& source, const std::array<float, 8>& quad, Rgb& target);
// filter2D with the 3 x 3 integer weights / divisor, replicated border.
void Filter2D(const Rgb& source, const std::array<int, 9>& weights, int divisor, Rgb& target);
// blur 3 x 3 (the default kernel's box), replicated border.
void Blur(const Rgb& source, Rgb& target);

}  // namespace floors
