// The header/footer block (294918 bytes in a 294923-byte packet, 4609 chunks of 64 bytes)
// written through Tovel to the in-process simulator, which acknowledges every chunk it takes: the
// writer sleeps until then, so its CPU time is the host's own work, not a wait.
//
// Two link times frame the host's CPU time: at most 19 64-byte bulk packets fit in one 1 ms
// full-speed frame, so 4609 chunks need at least 4609 / 19 = 243 ms on the wire (link_ms); but
// every chunk is a transfer of its own that the host waits for before it issues the next, and a
// full-speed host controller that completes transfers at frame ends runs one such transfer per
// frame, 4609 ms for the block. The goal (5 % of the link time) is held against the latter;
// against the former even the bare writer below needs about 10 %, the price of one system call
// and one wait per chunk. Reported per write: wall time through the simulator (manual time), the
// calling thread's CPU time (cpu_ms), link_ms, and CPU as a share of it. BareChunkWrites is the
// anchor: the same chunks sent with no transport library, each a bare send and a sleep until the
// simulator's acknowledgement (BareChunkWriter.cpp), which is what a write that waits for every
// chunk costs at least.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "BareChunkWriter.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"
#include "sim/BoardSimulator.h"
#include "tovel.h"

namespace {

using namespace std::chrono_literals;
using deskmate::protocol::Code;

constexpr double kBulkPacketsPerFrame = 19;  // 64-byte packets in one 1 ms full-speed frame

std::atomic<int> g_attached = 0;

void OnAttach() {
    ++g_attached;
}
void OnReply(unsigned char*, std::uint32_t) {}
// As the application's progress callback does: the caller's events run after every chunk.
void OnProgress(std::int32_t percent) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    benchmark::DoNotOptimize(percent);
}

double ThreadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void HeaderFooterWrite(benchmark::State& state) {
    // Arg 1: a Qt application on the calling thread, so its event loop runs between chunks.
    static int argc = 1;
    static char name[] = "tovel_write";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (state.range(0) == 1) app = std::make_unique<QCoreApplication>(argc, argv);

    char pattern[] = "/tmp/tovel-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string socket = dir + "/board.sock";
    setenv("TOVEL_SIMULATOR", socket.c_str(), 1);
    deskmate::sim::BoardSimulator board(*deskmate::sim::BoardModel::ForName("R-30T"));
    if (!board.Start(socket)) {
        state.SkipWithError("simulator did not start");
        return;
    }
    g_attached = 0;
    tovelInit(OnAttach, nullptr);
    tovelOpen(deskmate::protocol::kVendorId, deskmate::protocol::kProductId);
    for (int i = 0; i < 500 && g_attached == 0; ++i) std::this_thread::sleep_for(10ms);
    tovelListen(OnReply);

    const std::vector<std::uint8_t> block(deskmate::protocol::kHeaderFooterBlockSize, 0x5A);
    const auto packet =
        deskmate::protocol::BuildPacket(static_cast<std::uint8_t>(Code::DataBlock), block);
    double wallMs = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuBefore = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const int result =
            tovelWrite(packet.data(), static_cast<std::uint32_t>(packet.size()), 1000, OnProgress);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        cpuMs += ThreadCpuMs() - cpuBefore;
        wallMs += elapsed.count() * 1e3;
        state.SetIterationTime(elapsed.count());
        if (result != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    const double writes = static_cast<double>(state.iterations());
    const double chunks = static_cast<double>((packet.size() + 63) / 64);
    const double linkMs = chunks / kBulkPacketsPerFrame;
    state.counters["wall_ms"] = wallMs / writes;
    state.counters["cpu_ms"] = cpuMs / writes;
    state.counters["link_ms"] = linkMs;
    state.counters["cpu_pct_of_link"] = cpuMs / writes / linkMs * 100;
    state.counters["cpu_us_per_chunk"] = cpuMs / writes / chunks * 1000;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packet.size()));

    tovelCloseListen();
    tovelClose();
    tovelInit(nullptr, nullptr);
    board.Stop();
    std::filesystem::remove_all(dir);
}

BENCHMARK(HeaderFooterWrite)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The bare chunks, each waited for (arg 0), or with up to `arg` chunks on the link at once.
void BareChunkWrites(benchmark::State& state) {
    const auto window = static_cast<std::size_t>(state.range(0));
    char pattern[] = "/tmp/tovel-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string socket = dir + "/board.sock";
    deskmate::sim::BoardSimulator board(*deskmate::sim::BoardModel::ForName("R-30T"));
    int ackFd = -1;
    const int fd = board.Start(socket) ? floors::ConnectBare(socket.c_str(), &ackFd) : -1;
    if (fd < 0) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    const std::vector<std::uint8_t> block(deskmate::protocol::kHeaderFooterBlockSize, 0x5A);
    const auto packet =
        deskmate::protocol::BuildPacket(static_cast<std::uint8_t>(Code::DataBlock), block);
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuBefore = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const bool ok =
            window == 0
                ? floors::WriteChunksBare(fd, ackFd, packet.data(), packet.size())
                : floors::WriteChunksWindowed(fd, ackFd, packet.data(), packet.size(), window);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        cpuMs += ThreadCpuMs() - cpuBefore;
        state.SetIterationTime(elapsed.count());
        if (!ok) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_chunk"] =
        cpuMs / static_cast<double>(state.iterations()) / ((packet.size() + 63) / 64) * 1000;
    ::close(fd);
    ::close(ackFd);
    board.Stop();
    std::filesystem::remove_all(dir);
}

// Arg 0 is the anchor (one chunk waited for at a time); 4, 19 (one full-speed frame) and 64
// chunks in flight show what keeping transfers in flight could save at best.
BENCHMARK(BareChunkWrites)
    ->Arg(0)
    ->Arg(4)
    ->Arg(19)
    ->Arg(64)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
