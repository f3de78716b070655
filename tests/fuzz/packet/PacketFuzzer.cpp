// libFuzzer entry for what the board sends: the input is cut into USB transfers (a 16-bit
// length before each, at most 4096 bytes as the IN pipe carries them). Each transfer goes
// through the packet check; the first also starts an image reception that takes the rest.
// A good packet must be exactly what the check promises, and the receiver must never claim
// more bytes than its buffer holds.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"

using namespace deskmate::protocol;

namespace {

std::vector<std::span<const std::uint8_t>> Transfers(std::span<const std::uint8_t> input) {
    std::vector<std::span<const std::uint8_t>> transfers;
    while (input.size() >= 2) {
        std::size_t length = (input[0] | (input[1] << 8)) % (kMaxInTransfer + 1);
        input = input.subspan(2);
        length = std::min(length, input.size());
        transfers.push_back(input.first(length));
        input = input.subspan(length);
    }
    return transfers;
}

void Check(std::span<const std::uint8_t> transfer) {
    PacketView view;
    if (CheckPacket(transfer, &view) != PacketCheck::Good) return;
    if (view.length + 5 != transfer.size() || view.params.size() + 1 != view.length ||
        view.params.data() < transfer.data() ||
        view.params.data() + view.params.size() > transfer.data() + transfer.size() ||
        PacketChecksum(transfer) != transfer[4])
        std::abort();
    (void)PacketCheckName(CheckPacket(transfer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto transfers = Transfers(std::span(data, size));
    if (transfers.empty()) return 0;
    for (const auto& transfer : transfers) Check(transfer);

    // Small enough that long images run past it: TooLarge must be reported, nothing written.
    static std::vector<std::uint8_t> buffer(16384);
    ImageReceiver receiver(buffer);
    ImageReceiver::Status status = receiver.Begin(transfers.front());
    for (std::size_t i = 1; i < transfers.size(); ++i) {
        if (receiver.BytesReceived() > buffer.size()) std::abort();
        if (!receiver.Receiving()) {
            status = receiver.Begin(transfers[i]);
            continue;
        }
        status = receiver.Append(transfers[i]);
        const int percent = receiver.ProgressPercent();
        if (percent < 0 || percent > 100) std::abort();
        if (status == ImageReceiver::Status::Complete &&
            receiver.Image().size() != receiver.Header().ImageBytes())
            std::abort();
    }
    (void)ImageStatusName(status);
    return 0;
}
