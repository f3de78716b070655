// The SANE backend's readers of outside input:
//  - the image packet: a header transfer and further transfers (lengths from the input) through
//    the receiver, then the lines handed out in reads of any size;
//  - sane_control_option: any index and action, a value buffer of the option's size holding
//    whatever the frontend put there (the R-35's source option among them).

#include <sane/sane.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "ScanLines.h"
#include "ScanOptions.h"
#include "protocol/ImageReceiver.h"

using namespace deskmate;

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::span<const std::uint8_t> Take(std::size_t n) {
        n = n < size ? n : size;
        std::span<const std::uint8_t> taken(data, n);
        data += n;
        size -= n;
        return taken;
    }
};

void FuzzImage(Input& in) {
    const bool v8 = in.Byte() & 1;
    const bool rotated = in.Byte() & 1;
    const auto header = in.Take(protocol::kImageHeaderSize);
    if (header.size() < protocol::kImageHeaderSize) return;
    const std::uint32_t length =
        header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    const std::uint32_t bytes = length >= 6 ? length - 6 : 0;
    // The backend refuses more than a sheet's worth; the fuzzer keeps to a small image.
    if (bytes > 1 << 16) return;
    const auto geometry = sane::GeometryOf(
        v8, rotated, static_cast<std::uint16_t>(header[6] | header[7] << 8),
        static_cast<std::uint16_t>(header[8] | header[9] << 8), header[10] == 1, bytes);
    if (!geometry) return;
    std::vector<std::uint8_t> image(bytes);
    protocol::ImageReceiver receiver(image);
    auto status = receiver.Begin(header);
    std::vector<std::uint8_t> out(1 << 12);
    std::size_t delivered = 0;
    while (in.size > 0) {
        if (status == protocol::ImageReceiver::Status::Receiving) {
            const std::size_t n = std::size_t{in.Byte()} * 17;
            status = receiver.Append(in.Take(n));
        }
        const bool complete = status == protocol::ImageReceiver::Status::Complete;
        if (!complete && status != protocol::ImageReceiver::Status::Receiving) return;
        const std::size_t ready = sane::OutputReady(*geometry, receiver.BytesReceived(), complete);
        const std::size_t want = std::size_t{in.Byte()} * 16 + 1;
        const std::size_t count = std::min({ready - delivered, want, out.size()});
        sane::WriteOutput(*geometry,
                          std::span<const std::uint8_t>(image.data(), receiver.BytesReceived()),
                          delivered, std::span(out.data(), count));
        delivered += count;
        if (complete && delivered == geometry->OutputBytes()) return;
    }
}

void FuzzOptions(Input& in) {
    sane::BoardIdentity id;
    id.info.sheetWidth = 1500;
    id.info.sheetHeight = 1000;
    id.info.dotsPerInch = 200;
    id.colourAllowed = in.Byte() & 1;
    // The R-35 adds the source option.
    constexpr protocol::ModelFamily kFamilies[] = {
        protocol::ModelFamily::R30, protocol::ModelFamily::V8, protocol::ModelFamily::R35};
    id.family = kFamilies[in.Byte() % 3];
    sane::ScanOptions options;
    options.Describe(id);
    while (in.size > 0) {
        SANE_Int index = static_cast<SANE_Int>(static_cast<std::int8_t>(in.Byte()));
        const auto action = static_cast<SANE_Action>(in.Byte() % 4);
        const SANE_Option_Descriptor* d = options.Descriptor(index);
        // A frontend's buffer holds at least the option's size.
        std::vector<std::uint8_t> value(d ? static_cast<std::size_t>(d->size) + 1 : 8);
        const auto bytes = in.Take(value.size());
        std::memcpy(value.data(), bytes.data(), bytes.size());
        SANE_Int info = 0;
        options.Control(index, action, value.data(), &info);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    if (in.Byte() & 1)
        FuzzImage(in);
    else
        FuzzOptions(in);
    return 0;
}
