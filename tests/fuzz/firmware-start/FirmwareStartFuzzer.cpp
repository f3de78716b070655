// libFuzzer entry for the firmware-start request (code 24). The input is a packet's parameters
// as the host could write them. A request the reader takes must be one the writer gives back
// byte for byte (name of at most 31 bytes without a NUL, the size, 0x00, 0x53): anything else
// it takes would let a board act on a name or size the host never announced. The input is also
// read the other way, as a name and size to write; what is written must read back as the same
// name (cut to 31 bytes) and size, through a whole packet and its check.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "protocol/Codes.h"
#include "protocol/FirmwareStart.h"
#include "protocol/Packet.h"

using namespace deskmate::protocol;

namespace {

void ReadAsRequest(std::span<const std::uint8_t> params) {
    const auto start = DecodeFirmwareStart(params);
    if (!start) return;
    if (start->name.size() > kFirmwareNameMax || start->name.find('\0') != std::string::npos)
        std::abort();
    const std::vector<std::uint8_t> again = EncodeFirmwareStart(*start);
    if (!std::equal(again.begin(), again.end(), params.begin(), params.end())) std::abort();
}

void WriteAsRequest(std::span<const std::uint8_t> input) {
    if (input.size() < 4) return;
    FirmwareStart start;
    start.size = ReadLe32(input.data());
    // A name holds no NUL: it ends the name on the link.
    for (const std::uint8_t byte : input.subspan(4)) start.name.push_back(byte ? char(byte) : 'x');

    const std::vector<std::uint8_t> packet =
        BuildPacket(ToByte(Code::FirmwareStart), EncodeFirmwareStart(start));
    PacketView view;
    if (CheckPacket(packet, &view) != PacketCheck::Good || view.code != 24) std::abort();
    const auto read = DecodeFirmwareStart(view.params);
    if (!read || read->size != start.size || read->name != start.name.substr(0, kFirmwareNameMax))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    ReadAsRequest(input);
    WriteAsRequest(input);
    return 0;
}
