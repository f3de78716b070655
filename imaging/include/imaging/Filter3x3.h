#pragma once
// The 3 x 3 convolution the projector layer is smoothed with: nine integer weights row by row
// and a divisor, as the ini file gives them, on the red, green and blue channels. Pixels beyond
// the image's border repeat its edge. Runs on the calling thread, optionally with one helper.

#include <QImage>
#include <array>

namespace deskmate::imaging {

struct Kernel3x3 {
    std::array<int, 9> weights{1, 1, 1, 1, 1, 1, 1, 1, 1};
    int divisor = 9;
};

// Each channel: the weighted sum of the 3 x 3 neighbourhood divided by the divisor (truncated
// toward zero), held to 0 ... 255. A divisor of 0 comes from a broken ini value and counts as 1.
// A null image gives a null image; the result is 24-bit. With `threads` 2 a helper thread does
// the lower half of the rows (the result is the same byte for byte).
QImage Filter3x3(const QImage& image, const Kernel3x3& kernel, int threads = 1);

}  // namespace deskmate::imaging
