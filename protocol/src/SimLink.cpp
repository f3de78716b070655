/*
 * Builds and parses the fixed-size hello datagram: a four-byte magic followed by the vendor and
 * product identifiers as little-endian 16-bit values. A datagram of any other size, or with any
 * other magic, is rejected.
 */
#include "protocol/SimLink.h"

#include <cstring>

#include "protocol/Packet.h"

namespace deskmate::protocol {

namespace {
constexpr std::uint8_t kMagic[4] = {'V', 'D', 'S', 'B'};
}

void BuildHello(SimHello hello, std::uint8_t out[kHelloSize]) {
    std::memcpy(out, kMagic, sizeof kMagic);
    WriteLe16(out + 4, hello.vendorId);
    WriteLe16(out + 6, hello.productId);
}

std::optional<SimHello> ParseHello(std::span<const std::uint8_t> datagram) {
    if (datagram.size() != kHelloSize || std::memcmp(datagram.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    return SimHello{ReadLe16(datagram.data() + 4), ReadLe16(datagram.data() + 6)};
}

}  // namespace deskmate::protocol
