// Checking the checksum of a 6 MB image packet (2000 x 3000 grey) against the floor: a plain
// byte-sum loop over the same bytes, built apart at -O3 (PlainByteSum.cpp).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "PlainByteSum.h"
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

void BM_PlainByteSumO3(benchmark::State& state) {
    const auto& packet = ImagePacket();
    for (auto _ : state) {
        // The whole packet, byte 4 included: one byte more than the checksum covers.
        std::uint8_t sum = floors::PlainByteSum(packet.data(), packet.size());
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(BM_PlainByteSumO3)->Unit(benchmark::kMicrosecond);

}  // namespace
