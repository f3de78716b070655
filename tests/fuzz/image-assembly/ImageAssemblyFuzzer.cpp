// libFuzzer entry for the image assembly of both data sources. The first bytes choose the model
// (R-30 family or V-8), the board's model code and layout, and whether the rest is taken as raw
// transfers or as the image bytes of a well-formed packet (sizes and transfer length from the
// input, checksum made right) so that the bitmap building is reached as often as the refusals.
// The transfers are handed to the assembler straight from the input or from one image buffer
// kept between runs: building a fresh packet copy per input cost far more than the assembly.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
// Larger images cost time, not coverage: every geometry rule is met well below this, and the
// bitmaps of such images (up to 32 times as many bytes with the padding) stay out of the
// sanitizer's mapping per allocation.
constexpr std::size_t kMaxWellFormedBytes = std::size_t{1} << 12;

class Feeder {
  public:
    explicit Feeder(ImageAssembler& assembler) : m_assembler(assembler) {}

    void Transfer(std::span<const std::uint8_t> transfer) {
        const ImageAssembler::Step step =
            m_receiving ? m_assembler.Append(transfer) : m_assembler.Begin(transfer);
        if (step.progress < 0 || step.progress > 100) std::abort();
        if ((step.outcome == ImageAssembler::Outcome::Built) == step.image.Empty()) std::abort();
        m_receiving = step.outcome == ImageAssembler::Outcome::Receiving;
        if (m_receiving != m_assembler.Receiving()) std::abort();
    }

  private:
    ImageAssembler& m_assembler;
    bool m_receiving = false;
};

void RawTransfers(std::span<const std::uint8_t> input, Feeder& feeder) {
    while (input.size() >= 2) {
        std::size_t length = (input[0] | (input[1] << 8)) % (protocol::kMaxInTransfer + 1);
        input = input.subspan(2);
        length = std::min(length, input.size());
        feeder.Transfer(input.first(length));
        input = input.subspan(length);
    }
}

void WellFormed(std::span<const std::uint8_t> input, Feeder& feeder) {
    if (input.size() < 7) return;
    const auto height = static_cast<std::uint16_t>(input[0] | (input[1] << 8));
    const auto width = static_cast<std::uint16_t>(input[2] | (input[3] << 8));
    const std::uint8_t colour = input[4];
    const std::size_t chunk = 1 + (input[5] | (input[6] << 8)) % protocol::kMaxInTransfer;
    const std::span<const std::uint8_t> pattern = input.subspan(7);
    const std::size_t bytes = std::min(std::size_t{height} * width, kMaxWellFormedBytes);

    static std::vector<std::uint8_t> image(kMaxWellFormedBytes);
    if (pattern.empty()) {
        std::memset(image.data(), 0, bytes);
    } else {
        // The pattern, then the filled part doubled until the image is full.
        std::size_t filled = std::min(pattern.size(), bytes);
        std::memcpy(image.data(), pattern.data(), filled);
        while (filled < bytes) {
            const std::size_t more = std::min(filled, bytes - filled);
            std::memcpy(image.data() + filled, image.data(), more);
            filled += more;
        }
    }
    const std::span<const std::uint8_t> data(image.data(), bytes);
    std::uint8_t header[protocol::kImageHeaderSize];
    protocol::BuildImageHeader(height, width, colour, data, header);
    feeder.Transfer(header);
    for (std::size_t at = 0; at < bytes; at += chunk)
        feeder.Transfer(data.subspan(at, std::min(chunk, bytes - at)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags = data[0];
    ImageAssembler assembler((flags & 1) != 0 ? kV8 : kR30);
    assembler.SetBoard(data[1], (flags & 2) != 0);
    Feeder feeder(assembler);
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    if ((flags & 4) != 0) {
        WellFormed(rest, feeder);
    } else {
        RawTransfers(rest, feeder);
    }
    return 0;
}
