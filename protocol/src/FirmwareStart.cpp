/*
 * Encodes and decodes a firmware-start parameter block laid out as the name, a NUL, the image size
 * as four little-endian bytes, a zero byte and a fixed tag; the decoder accepts only a block whose
 * total length and trailing two bytes match that layout exactly.
 */
#include "protocol/FirmwareStart.h"

#include <algorithm>

#include "protocol/Packet.h"

namespace deskmate::protocol {

std::vector<std::uint8_t> EncodeFirmwareStart(const FirmwareStart& start) {
    // Longer names are cut, so the name always fits the decoder's limit. For example, name "abc"
    // gives bytes 0-2 name, 3 NUL, 4-7 size, 8 zero, 9 tag: n+7 = 10 bytes in all.
    const std::size_t n = std::min(start.name.size(), kFirmwareNameMax);
    std::vector<std::uint8_t> p(start.name.begin(), start.name.begin() + n);
    p.push_back(0);
    // Grows the vector to n+5, so the four size bytes after the NUL exist before WriteLe32 fills
    // them.
    p.resize(n + 5);
    WriteLe32(p.data() + n + 1, start.size);
    p.push_back(0);
    p.push_back(kFirmwareStartTag);
    return p;
}

std::optional<FirmwareStart> DecodeFirmwareStart(std::span<const std::uint8_t> params) {
    const auto nul = std::find(params.begin(), params.end(), std::uint8_t{0});
    const auto nameLength = static_cast<std::size_t>(nul - params.begin());
    // The first NUL ends the name, so a name with an embedded NUL fails the size check.
    if (nul == params.end() || nameLength > kFirmwareNameMax || params.size() != nameLength + 7 ||
        params[nameLength + 5] != 0 || params[nameLength + 6] != kFirmwareStartTag) {
        return std::nullopt;
    }
    return FirmwareStart{std::string(params.begin(), nul),
                         ReadLe32(params.data() + nameLength + 1)};
}

}  // namespace deskmate::protocol
