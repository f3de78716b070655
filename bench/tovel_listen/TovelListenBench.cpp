// A 6 MB image packet (R-30T at high resolution, 3000 x 2000 one-byte pixels) received by Tovel's
// listener from the in-process simulator, each transfer copied out as a client must. Target:
// at least 200 MB/s. Timed from the image command to the last byte handed over.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "sim/BoardSimulator.h"
#include "tovel.h"

namespace {

using namespace std::chrono_literals;
using deskmate::protocol::Code;

// Raised by OnAttach; setup polls it to learn that the device has attached.
std::atomic<int> g_attached = 0;
// g_image is the destination, sized to the header plus the image. g_received is the running offset
// of bytes handed over.
std::vector<std::uint8_t> g_image;
std::atomic<std::size_t> g_received = 0;

void OnAttach() {
    ++g_attached;
}

// Copies each transfer at the current offset, then publishes the new offset with a release store.
// The waiting loop's acquire load therefore sees the bytes before it sees the count. A transfer
// that would overrun g_image is not copied, but the offset still advances, so the wait still ends.
void OnData(unsigned char* data, std::uint32_t count) {
    const std::size_t at = g_received.load(std::memory_order_relaxed);
    if (at + count <= g_image.size()) std::memcpy(g_image.data() + at, data, count);
    g_received.store(at + count, std::memory_order_release);
}

// True when tovelWrite returns 0. No progress callback is passed.
bool Write(const std::vector<std::uint8_t>& packet) {
    return tovelWrite(packet.data(), static_cast<std::uint32_t>(packet.size()), 1000, nullptr) == 0;
}

void ImageReceive(benchmark::State& state) {
    char pattern[] = "/tmp/tovel-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string socket = dir + "/board.sock";
    // The variable points Tovel at the simulator's socket and must be set before tovelOpen.
    setenv("TOVEL_SIMULATOR", socket.c_str(), 1);
    deskmate::sim::BoardSimulator board(*deskmate::sim::BoardModel::ForName("R-30T"));
    board.SetTimings(deskmate::sim::BoardTimings::Uniform(1ms));
    board.SetSetting(Code::Resolution, 1);
    if (!board.Start(socket)) {
        state.SkipWithError("simulator did not start");
        return;
    }
    // The wait ends when OnData has seen this many bytes: the image header plus the board's
    // expected image.
    const std::size_t total =
        deskmate::protocol::kImageHeaderSize + board.ExpectedImage().bytes.size();
    g_image.assign(total, 0);
    g_attached = 0;
    tovelInit(OnAttach, nullptr);
    tovelOpen(deskmate::protocol::kVendorId, deskmate::protocol::kProductId);
    // Waits up to 500 × 10 ms = 5 s for the attach callback. Listening starts even if it never
    // came.
    for (int i = 0; i < 500 && g_attached == 0; ++i) std::this_thread::sleep_for(10ms);
    tovelListen(OnData);

    for (auto _ : state) {
        g_received = 0;
        if (!Write(deskmate::protocol::BuildPacket(Code::StartScan))) {
            state.SkipWithError("scan command failed");
            break;
        }
        // Spins until the board reaches the image-transfer state, so the scan itself stays outside
        // the measured time.
        while (board.State() != deskmate::protocol::kStateTransImage)
            std::this_thread::sleep_for(1ms);
        // Reset again here, so that anything that arrived after the scan command does not count
        // toward the image.
        g_received = 0;
        // The manual time runs from just before SendImage to the moment the offset reaches
        // `total`.
        const auto start = std::chrono::steady_clock::now();
        Write(deskmate::protocol::BuildPacket(Code::SendImage));
        while (g_received.load(std::memory_order_acquire) < total) std::this_thread::yield();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
    // Each iteration moved `total` bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
    state.counters["image_bytes"] = static_cast<double>(total);

    tovelCloseListen();
    tovelClose();
    // Resetting the callbacks after closing leaves Tovel with no callback into this benchmark.
    tovelInit(nullptr, nullptr);
    board.Stop();
    std::filesystem::remove_all(dir);
}

BENCHMARK(ImageReceive)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
