// libFuzzer entry for the image assembly of both data sources. The first bytes choose the model
// (R-30 family or V-8), the board's model code and layout, and whether the rest is taken as raw
// transfers or as the image bytes of a well-formed packet (sizes from the input, checksum made
// right) so that the bitmap building is reached as often as the refusals.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/ImageReceiver.h"
#include "twain/ImageAssembler.h"
#include "twain/ScanBitmap.h"

using namespace deskmate;
using twain::ImageAssembler;

namespace {

constexpr twain::SourceModel kR30{"R-30", "R30Img.bmp", "R-30", "", "", "R30", "R30Tw.ini", false};
constexpr twain::SourceModel kV8{"V-8", "V8Img.bmp", "V-8", "", "", "V8", "V8Tw.ini", true};

std::vector<std::vector<std::uint8_t>> RawTransfers(std::span<const std::uint8_t> input) {
    std::vector<std::vector<std::uint8_t>> transfers;
    while (input.size() >= 2) {
        std::size_t length = (input[0] | (input[1] << 8)) % (protocol::kMaxInTransfer + 1);
        input = input.subspan(2);
        length = std::min(length, input.size());
        transfers.emplace_back(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
        input = input.subspan(length);
    }
    return transfers;
}

std::vector<std::vector<std::uint8_t>> WellFormed(std::span<const std::uint8_t> input) {
    if (input.size() < 5) return {};
    const auto height = static_cast<std::uint16_t>(input[0] | (input[1] << 8));
    const auto width = static_cast<std::uint16_t>(input[2] | (input[3] << 8));
    const std::uint8_t colour = input[4];
    const std::span<const std::uint8_t> pattern = input.subspan(5);
    const std::size_t bytes = std::min<std::size_t>(
        std::size_t{height} * width, std::size_t{1} << 20);  // larger ones cost time, not coverage
    std::vector<std::uint8_t> image(bytes);
    for (std::size_t i = 0; i < bytes && !pattern.empty(); ++i)
        image[i] = pattern[i % pattern.size()];
    std::vector<std::vector<std::uint8_t>> transfers(
        1, std::vector<std::uint8_t>(protocol::kImageHeaderSize));
    protocol::BuildImageHeader(height, width, colour, image, transfers[0].data());
    for (std::size_t at = 0; at < image.size(); at += protocol::kMaxInTransfer) {
        const std::size_t end = std::min(image.size(), at + protocol::kMaxInTransfer);
        transfers.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                               image.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return transfers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags = data[0];
    ImageAssembler assembler((flags & 1) != 0 ? kV8 : kR30);
    assembler.SetBoard(data[1], (flags & 2) != 0);
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    const auto transfers = (flags & 4) != 0 ? WellFormed(rest) : RawTransfers(rest);

    bool receiving = false;
    for (const auto& transfer : transfers) {
        const ImageAssembler::Step step =
            receiving ? assembler.Append(transfer) : assembler.Begin(transfer);
        if (step.progress < 0 || step.progress > 100) std::abort();
        if ((step.outcome == ImageAssembler::Outcome::Built) == step.image.Empty()) std::abort();
        receiving = step.outcome == ImageAssembler::Outcome::Receiving;
        if (receiving != assembler.Receiving()) std::abort();
    }
    return 0;
}
