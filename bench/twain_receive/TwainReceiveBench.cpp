// The data source's cost to receive a 2000 x 3000 image and build its bitmap, against the floor
// of copying the same transfers into a fresh buffer and summing them (PlainCopyAndSum.cpp, built
// apart at -O3). Both run over the transfers the simulated board sends: an 11-byte header
// transfer, then image transfers of up to 4096 bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "PlainCopyAndSum.h"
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
    std::vector<std::span<const std::uint8_t>> all;  // the header, then the image transfers
};

const Transfers& BoardTransfers() {
    static const Transfers transfers = [] {
        Transfers t;
        t.image = sim::EncodeLines(sim::GenerateWhiteboard(kWidth, kHeight, 1), false);
        t.header.resize(protocol::kImageHeaderSize);
        protocol::BuildImageHeader(kHeight, kWidth, 0, t.image, t.header.data());
        t.all.emplace_back(t.header);
        for (std::size_t at = 0; at < t.image.size(); at += protocol::kMaxInTransfer)
            t.all.push_back(std::span<const std::uint8_t>(t.image).subspan(
                at, std::min(protocol::kMaxInTransfer, t.image.size() - at)));
        return t;
    }();
    return transfers;
}

const twain::SourceModel kR30{"R30", "", "R-30", "", "", "R30", "R30Tw.ini", false};

void BM_SourceReceivesAndBuildsBitmap(benchmark::State& state) {
    const Transfers& t = BoardTransfers();
    twain::ImageAssembler assembler(kR30);
    assembler.SetBoard(0x57, false);
    for (auto _ : state) {
        assembler.Begin(t.header);
        twain::ImageAssembler::Step last;
        for (std::size_t i = 1; i < t.all.size(); ++i) last = assembler.Append(t.all[i]);
        if (last.outcome != twain::ImageAssembler::Outcome::Built) state.SkipWithError("not built");
        benchmark::DoNotOptimize(last.image.Block());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.image.size()));
}
BENCHMARK(BM_SourceReceivesAndBuildsBitmap)->Unit(benchmark::kMillisecond);

void BM_PlainCopyAndSumO3(benchmark::State& state) {
    const Transfers& t = BoardTransfers();
    const std::size_t total = t.header.size() + t.image.size();
    for (auto _ : state) benchmark::DoNotOptimize(floors::PlainCopyAndSum(t.all, total));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.image.size()));
}
BENCHMARK(BM_PlainCopyAndSumO3)->Unit(benchmark::kMillisecond);

// The V-8's column layout (1700 groups of 1152 bytes) turned into bitmap rows, against the plain
// loop doing the same into a buffer of the same size.
constexpr std::uint16_t kGroups = 1700;
constexpr std::uint16_t kGroupBytes = 1152;

const std::vector<std::uint8_t>& V8Groups() {
    static const std::vector<std::uint8_t> groups = [] {
        std::vector<std::uint8_t> g(std::size_t{kGroups} * kGroupBytes);
        for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<std::uint8_t>(i * 7 >> 3);
        return g;
    }();
    return groups;
}

void BM_V8ColumnsBitmap(benchmark::State& state) {
    const auto& groups = V8Groups();
    for (auto _ : state) {
        twain::DibImage image = twain::BuildV8Bitmap(groups, kGroups, kGroupBytes, false, false);
        benchmark::DoNotOptimize(image.Block());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(groups.size()));
}
BENCHMARK(BM_V8ColumnsBitmap)->Unit(benchmark::kMillisecond);

void BM_PlainColumnsToRowsO3(benchmark::State& state) {
    const auto& groups = V8Groups();
    const std::uint32_t stride = twain::RoundUp32(kGroups);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[std::size_t{stride} * kGroupBytes]);
        floors::PlainColumnsToRows(groups.data(), kGroups, kGroupBytes, rows.get(), stride);
        benchmark::DoNotOptimize(rows.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(groups.size()));
}
BENCHMARK(BM_PlainColumnsToRowsO3)->Unit(benchmark::kMillisecond);

}  // namespace
