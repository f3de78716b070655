// Any block as a native transfer's bitmap: the reader refuses or reads it, never reading past
// the block nor allocating beyond its size bound.

#include <cstddef>
#include <cstdint>

#include "image/DibReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const QImage image = deskmate::image::ReadDib(data, size, &error);
    if (!image.isNull()) {
        volatile QRgb sink = image.pixel(0, 0);
        (void)sink;
    }
    return 0;
}
