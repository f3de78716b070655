/*
 * One memcpy of the given bytes, with no other work around it.
 */
#include "PlainCopy.h"

#include <cstring>

void PlainCopy(const std::uint8_t* from, std::uint8_t* to, std::size_t bytes) {
    std::memcpy(to, from, bytes);
}
