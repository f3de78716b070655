// Checking the checksum of a 6 MB image packet (2000 x 3000 grey) against a plain summing loop
// over the same bytes. Target: PacketChecksum within 1.5x of the plain loop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"

namespace {

using namespace deskmate::protocol;

const std::vector<std::uint8_t>& ImagePacket() {
    static const std::vector<std::uint8_t> packet = [] {
        std::vector<std::uint8_t> image(2000u * 3000u);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        std::vector<std::uint8_t> whole(kImageHeaderSize);
        BuildImageHeader(3000, 2000, 0, image, whole.data());
        whole.insert(whole.end(), image.begin(), image.end());
        return whole;
    }();
    return packet;
}

void BM_PacketChecksum(benchmark::State& state) {
    const auto& packet = ImagePacket();
    for (auto _ : state) {
        std::uint8_t sum = PacketChecksum(packet);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_PacketChecksum)->Unit(benchmark::kMicrosecond);

void BM_PlainSumLoop(benchmark::State& state) {
    const auto& packet = ImagePacket();
    for (auto _ : state) {
        std::uint8_t sum = 0;
        const std::uint8_t* p = packet.data();
        benchmark::DoNotOptimize(p);
        for (std::size_t i = 0; i < packet.size(); ++i) sum = static_cast<std::uint8_t>(sum + p[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_PlainSumLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
