// The data source's cost to receive a 2000 x 3000 image and build its bitmap, against the floor
// of copying the same transfers into a buffer and summing them. Both run over the transfers the
// simulated board sends: an 11-byte header transfer, then image transfers of up to 4096 bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "sim/SheetImage.h"
#include "twain/ImageAssembler.h"
#include "twain/ScanBitmap.h"

namespace {

using namespace deskmate;

constexpr int kWidth = 2000;
constexpr int kHeight = 3000;

struct Transfers {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> image;
};

const Transfers& BoardTransfers() {
    static const Transfers transfers = [] {
        Transfers t;
        t.image = sim::EncodeLines(sim::GenerateWhiteboard(kWidth, kHeight, 1), false);
        t.header.resize(protocol::kImageHeaderSize);
        protocol::BuildImageHeader(kHeight, kWidth, 0, t.image, t.header.data());
        return t;
    }();
    return transfers;
}

template <typename F>
void ForEachTransfer(const Transfers& t, F take) {
    for (std::size_t at = 0; at < t.image.size(); at += protocol::kMaxInTransfer) {
        const std::size_t n = std::min(protocol::kMaxInTransfer, t.image.size() - at);
        take(std::span<const std::uint8_t>(t.image.data() + at, n));
    }
}

const twain::SourceModel kR30{"R30", "", "R-30", "", "", "R30", "R30Tw.ini", false};

void BM_SourceReceivesAndBuildsBitmap(benchmark::State& state) {
    const Transfers& t = BoardTransfers();
    twain::ImageAssembler assembler(kR30);
    assembler.SetBoard(0x57, false);
    for (auto _ : state) {
        assembler.Begin(t.header);
        twain::ImageAssembler::Step last;
        ForEachTransfer(
            t, [&](std::span<const std::uint8_t> transfer) { last = assembler.Append(transfer); });
        if (last.outcome != twain::ImageAssembler::Outcome::Built) state.SkipWithError("not built");
        benchmark::DoNotOptimize(last.image.Block());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.image.size()));
}
BENCHMARK(BM_SourceReceivesAndBuildsBitmap)->Unit(benchmark::kMillisecond);

// The floor: the same bytes copied once into a buffer of the same size and summed.
void BM_PlainCopyAndSum(benchmark::State& state) {
    const Transfers& t = BoardTransfers();
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[twain::kImageBufferSize]);
        std::size_t at = 0;
        std::uint8_t sum = protocol::SumBytes(t.header);
        ForEachTransfer(t, [&](std::span<const std::uint8_t> transfer) {
            std::memcpy(buffer.get() + at, transfer.data(), transfer.size());
            sum = protocol::SumBytes(transfer, sum);
            at += transfer.size();
        });
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.image.size()));
}
BENCHMARK(BM_PlainCopyAndSum)->Unit(benchmark::kMillisecond);

}  // namespace
