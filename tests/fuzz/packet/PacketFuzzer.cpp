// libFuzzer entry for what the board sends: the input is cut into USB transfers (a 16-bit
// length before each, at most 4096 bytes as the IN pipe carries them). Each transfer goes
// through both packet checks (the main application's and the data sources'), the frame-head
// reader and the image-header decoder; the first also starts an image reception that takes the
// rest. A good packet must be exactly what the check promises, the decoders must agree with each
// other and with the receiver, and the receiver must never claim more bytes than its buffer
// holds.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "protocol/Codes.h"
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

void CheckHeads(std::span<const std::uint8_t> transfer) {
    const std::optional<FrameHead> head = ReadFrameHead(transfer);
    if (head.has_value() != (transfer.size() >= kFrameHeadSize)) std::abort();
    if (head && PacketSizeFromLengthField(transfer.first<kLengthFieldSize>()) !=
                    std::uint64_t{head->length} + kFrameOverhead)
        std::abort();

    const std::optional<ImageHeader> image = DecodeImageHeader(transfer);
    if (image) {
        if (!head || head->code != ToByte(Code::SendImage) || image->length != head->length ||
            image->checksum != head->checksum || transfer.size() < kImageHeaderSize ||
            image->ImageBytes() != (image->LengthValid() ? image->length - 6 : 0))
            std::abort();
        // The header the board would send for these fields decodes to the same fields.
        std::uint8_t rebuilt[kImageHeaderSize];
        BuildImageHeader(image->height, image->width, image->colorFlag, image->ImageBytes(), 0,
                         rebuilt);
        const std::optional<ImageHeader> again = DecodeImageHeader(rebuilt);
        if (!again || again->height != image->height || again->width != image->width ||
            again->colorFlag != image->colorFlag || again->ImageBytes() != image->ImageBytes())
            std::abort();
    } else if (head && head->code == ToByte(Code::SendImage) &&
               transfer.size() >= kImageHeaderSize) {
        std::abort();
    }

    PacketView view;
    const PacketCheck check = CheckReceivedBytes(transfer, &view);
    if (check == PacketCheck::LengthMismatch) std::abort();
    if (check == PacketCheck::Good &&
        (!head || view.code != head->code || view.length != head->length ||
         view.params.size() > kMaxInTransfer - kFrameHeadSize ||
         view.params.size() > (head->length > 0 ? head->length - 1 : 0) ||
         view.params.data() != transfer.data() + kFrameHeadSize ||
         view.params.size() > transfer.size() - kFrameHeadSize))
        std::abort();
}

void Check(std::span<const std::uint8_t> transfer) {
    CheckHeads(transfer);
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
