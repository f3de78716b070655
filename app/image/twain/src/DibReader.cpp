/*
 * Wraps imaging::DecodeDib for a raw transfer block, passing kMaxDibSide as its bound. On a null
 * block or a failed decode it returns a null image and fills `error` when given.
 */
#include "image/DibReader.h"

#include <span>
#include <string>

#include "imaging/DibDecoder.h"

namespace deskmate::image {

QImage ReadDib(const std::uint8_t* block, std::size_t size, QString* error) {
    std::string why;
    QImage image;
    if (block == nullptr) {
        why = "no bitmap";
    } else {
        image = imaging::DecodeDib(std::span(block, size), {kMaxDibSide, 0}, why);
    }
    if (image.isNull() && error != nullptr) *error = QString::fromStdString(why);
    return image;
}

}  // namespace deskmate::image
