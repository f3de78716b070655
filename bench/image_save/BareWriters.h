#pragma once
// The floors of the save benchmarks: the bare libraries writing the same pixels to a file, with
// the settings the application uses and nothing of ours around them.

#include <cstdint>

namespace bench {

// `rgb`: rows of width x 3 bytes, `stride` bytes apart. Each returns false on failure.
bool BareJpeg(const std::uint8_t* rgb, int width, int height, int stride, const char* path);
bool BarePng(const std::uint8_t* rgb, int width, int height, int stride, const char* path);
// `packed`: width x height x 3 bytes without padding, as libharu takes a raw image.
bool BarePdf(const std::uint8_t* packed, int width, int height, const char* path);

}  // namespace bench
