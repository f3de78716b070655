// A 6 MB image packet (R-30T at high resolution, 3000 x 2000 one-byte pixels) from the in-process
// board simulator to the host, timed from the image command to the last byte checked:
//  - ImageThroughTovel: Tovel's simulator backend and listening thread, every transfer handed to
//    the image receiver in the data callback, as the application and the data sources take it;
//  - ImageOffBareSocket (the anchor): the same simulator and image, read off its socket by a
//    bare loop with no transport library (BareLinkReader.cpp).
//  - InPathInterleaved: both in one program, a round being one image each way with the order
//    changing every round, so that load from elsewhere falls on both alike; its counter ratio
//    is the median over the rounds of ours / bare (throughput).
// Goal: at least 200 MB/s through Tovel, and at least 0.9 of the bare reader's throughput.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "BareLinkReader.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "tovel.h"

namespace {

using namespace std::chrono_literals;
using deskmate::protocol::Code;
using deskmate::protocol::ImageReceiver;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBufferBytes = 9945088;  // a data source's image buffer

// A simulated R-30T at high resolution, grey, with no scan time, behind a fresh socket.
struct Board {
    std::string dir;
    std::string socket;
    deskmate::sim::BoardSimulator simulator{*deskmate::sim::BoardModel::ForName("R-30T")};

    Board() {
        char pattern[] = "/tmp/image-in-XXXXXX";
        dir = mkdtemp(pattern);
        socket = dir + "/board.sock";
        simulator.SetTimings(deskmate::sim::BoardTimings::Uniform(0ms));
        simulator.SetSetting(Code::Resolution, 1);
        simulator.SetSetting(Code::ColorMode, 0);
    }
    ~Board() {
        simulator.Stop();
        std::filesystem::remove_all(dir);
    }
    bool Start() { return simulator.Start(socket); }
    void AwaitImageReady() {
        while (simulator.State() != deskmate::protocol::kStateTransImage)
            std::this_thread::sleep_for(100us);
    }
    std::size_t PacketBytes() {
        return deskmate::protocol::kImageHeaderSize + simulator.ExpectedImage().bytes.size();
    }
};

// ---- through Tovel ----

std::atomic<int> g_attached = 0;
std::vector<std::uint8_t> g_buffer(kBufferBytes);
std::optional<ImageReceiver> g_receiver;
std::atomic<int> g_done = 0;  // 1 complete, 2 failed

void OnAttach() {
    ++g_attached;
}

// The listening thread: the header transfer starts a reception, the others append to it.
void OnData(unsigned char* data, std::uint32_t count) {
    const std::span<const std::uint8_t> transfer(data, count);
    const ImageReceiver::Status status =
        g_receiver->Receiving() ? g_receiver->Append(transfer) : g_receiver->Begin(transfer);
    if (status == ImageReceiver::Status::Receiving) return;
    g_done = status == ImageReceiver::Status::Complete ? 1 : 2;
    g_done.notify_all();
}

bool Write(const std::vector<std::uint8_t>& packet) {
    return tovelWrite(packet.data(), static_cast<std::uint32_t>(packet.size()), 1000, nullptr) == 0;
}

void ImageThroughTovel(benchmark::State& state) {
    Board board;
    if (!board.Start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    setenv(deskmate::protocol::kSimulatorEnvVar, board.socket.c_str(), 1);
    g_receiver.emplace(g_buffer);
    g_attached = 0;
    tovelInit(OnAttach, nullptr);
    tovelOpen(deskmate::protocol::kVendorId, deskmate::protocol::kProductId);
    for (int i = 0; i < 500 && g_attached == 0; ++i) std::this_thread::sleep_for(10ms);
    tovelListen(OnData);

    const auto start = deskmate::protocol::BuildPacket(Code::StartScan);
    const auto send = deskmate::protocol::BuildPacket(Code::SendImage);
    auto scan = [&]() -> std::optional<double> {
        if (!Write(start)) return std::nullopt;
        board.AwaitImageReady();
        g_done = 0;
        const auto begin = Clock::now();
        if (!Write(send)) return std::nullopt;
        g_done.wait(0);
        if (g_done != 1) return std::nullopt;
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    scan();  // the first scan renders the sheet at high resolution; the board keeps it
    for (auto _ : state) {
        const auto seconds = scan();
        if (!seconds) {
            state.SkipWithError("image not received");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.PacketBytes()));

    tovelCloseListen();
    tovelClose();
    tovelInit(nullptr, nullptr);
    g_receiver.reset();
}
BENCHMARK(ImageThroughTovel)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- off the bare socket ----

int ConnectBare(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    std::uint8_t hello[64];
    if (::recv(fd, hello, sizeof hello, 0) != static_cast<ssize_t>(deskmate::protocol::kHelloSize))
        return -1;
    return fd;
}

void ImageOffBareSocket(benchmark::State& state) {
    Board board;
    const int fd = board.Start() ? ConnectBare(board.socket) : -1;
    if (fd < 0) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    std::vector<std::uint8_t> buffer(kBufferBytes);
    const auto start = deskmate::protocol::BuildPacket(Code::StartScan);
    const auto send = deskmate::protocol::BuildPacket(Code::SendImage);
    auto scan = [&]() -> std::optional<double> {
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        board.AwaitImageReady();
        const auto begin = Clock::now();
        ::send(fd, send.data(), send.size(), MSG_NOSIGNAL);
        if (!floors::ReadImageBare(fd, buffer.data(), buffer.size())) return std::nullopt;
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    scan();
    for (auto _ : state) {
        const auto seconds = scan();
        if (!seconds) {
            state.SkipWithError("image not received");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * board.PacketBytes()));
    ::close(fd);
}
BENCHMARK(ImageOffBareSocket)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- both, in interleaved rounds ----

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void InPathInterleaved(benchmark::State& state) {
    Board ours;
    Board bare;
    if (!ours.Start() || !bare.Start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    setenv(deskmate::protocol::kSimulatorEnvVar, ours.socket.c_str(), 1);
    g_receiver.emplace(g_buffer);
    g_attached = 0;
    tovelInit(OnAttach, nullptr);
    tovelOpen(deskmate::protocol::kVendorId, deskmate::protocol::kProductId);
    for (int i = 0; i < 500 && g_attached == 0; ++i) std::this_thread::sleep_for(10ms);
    tovelListen(OnData);
    const int fd = ConnectBare(bare.socket);
    if (g_attached == 0 || fd < 0) {
        state.SkipWithError("no link to the simulator");
        return;
    }
    std::vector<std::uint8_t> buffer(kBufferBytes);
    const auto start = deskmate::protocol::BuildPacket(Code::StartScan);
    const auto send = deskmate::protocol::BuildPacket(Code::SendImage);
    auto throughTovel = [&]() -> std::optional<double> {
        if (!Write(start)) return std::nullopt;
        ours.AwaitImageReady();
        g_done = 0;
        const auto begin = Clock::now();
        if (!Write(send)) return std::nullopt;
        g_done.wait(0);
        if (g_done != 1) return std::nullopt;
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    auto offBare = [&]() -> std::optional<double> {
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        bare.AwaitImageReady();
        const auto begin = Clock::now();
        ::send(fd, send.data(), send.size(), MSG_NOSIGNAL);
        if (!floors::ReadImageBare(fd, buffer.data(), buffer.size())) return std::nullopt;
        return std::chrono::duration<double>(Clock::now() - begin).count();
    };
    // Each board renders its sheet at high resolution on its first scan and keeps it.
    throughTovel();
    offBare();
    const double megabytes = double(ours.PacketBytes()) / 1e6;
    std::vector<double> oursRates, bareRates, ratios;
    bool tovelFirst = true;
    for (auto _ : state) {
        std::optional<double> a, b;
        if (tovelFirst) {
            a = throughTovel();
            b = offBare();
        } else {
            b = offBare();
            a = throughTovel();
        }
        tovelFirst = !tovelFirst;
        if (!a || !b) {
            state.SkipWithError("image not received");
            break;
        }
        state.SetIterationTime(*a + *b);
        oursRates.push_back(megabytes / *a);
        bareRates.push_back(megabytes / *b);
        ratios.push_back(*b / *a);
    }
    state.counters["ours_MBps"] = Median(oursRates);
    state.counters["bare_MBps"] = Median(bareRates);
    state.counters["ratio"] = Median(ratios);
    ::close(fd);
    tovelCloseListen();
    tovelClose();
    tovelInit(nullptr, nullptr);
    g_receiver.reset();
}
BENCHMARK(InPathInterleaved)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
