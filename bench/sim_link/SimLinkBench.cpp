// The simulator sending a 6 MB image packet (3000 x 2000 grey, R-30T at high resolution) through
// its socket to a reading host: start scan, send image, read the header transfer and every
// image transfer. Target: at least 200 MB/s.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"

namespace {

using namespace deskmate;

// Opens a sequenced-packet Unix socket to the simulator and returns it only if the first packet
// read is exactly kHelloSize bytes long. Otherwise it returns -1.
int ConnectHost(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    std::uint8_t hello[64];
    if (::recv(fd, hello, sizeof hello, 0) != static_cast<ssize_t>(protocol::kHelloSize)) return -1;
    return fd;
}

void BM_SimLinkImage(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "simlink-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = dir + "/board.sock";
    auto model = *sim::BoardModel::ForName("R-30T");
    // Zero board timings, so each reply is limited only by the socket path and the host's reading.
    model.timings = sim::BoardTimings::Uniform(sim::Millis(0));
    sim::BoardSimulator board(model);
    board.SetSetting(protocol::Code::Resolution, 1);
    board.SetSetting(protocol::Code::ColorMode, 0);
    std::string error;
    // Connects only after Start succeeds. If connecting fails, `error` holds whatever Start left
    // there.
    const int fd = board.Start(path, &error) ? ConnectHost(path) : -1;
    if (fd < 0) {
        state.SkipWithError(("no link: " + error).c_str());
        return;
    }

    // Both command packets are built once, outside the timed loop.
    const auto start = protocol::BuildPacket(protocol::Code::StartScan);
    const auto send = protocol::BuildPacket(protocol::Code::SendImage);
    std::vector<std::uint8_t> buffer(9945088);
    std::vector<std::uint8_t> transfer(protocol::kMaxInTransfer);
    protocol::ImageReceiver receiver(buffer);
    // Sends both commands back to back. The first read is the header transfer, which goes to Begin
    // (a failed recv is passed on as an empty span). Appends then continue until the status leaves
    // Receiving or recv returns zero or less; in that case Receiving is returned and the timed
    // loop reports it as an error.
    auto scan = [&] {
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        ::send(fd, send.data(), send.size(), MSG_NOSIGNAL);
        ssize_t n = ::recv(fd, transfer.data(), transfer.size(), 0);
        auto status =
            receiver.Begin({transfer.data(), static_cast<std::size_t>(std::max<ssize_t>(n, 0))});
        while (status == protocol::ImageReceiver::Status::Receiving) {
            n = ::recv(fd, transfer.data(), transfer.size(), 0);
            if (n <= 0) break;
            status = receiver.Append({transfer.data(), static_cast<std::size_t>(n)});
        }
        return status;
    };
    // The first scan also renders the sheet at high resolution; the board keeps that image.
    scan();
    std::size_t bytes = 0;
    // Only complete scans add to `bytes`, because a failed scan breaks out before the addition.
    for (auto _ : state) {
        const auto status = scan();
        if (status != protocol::ImageReceiver::Status::Complete) {
            state.SkipWithError(protocol::ImageStatusName(status));
            break;
        }
        bytes += receiver.Header().length + 5;
    }
    // The bytes-per-second rate is the figure held against the 200 MB/s target.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // Taken from the header of the last scan received.
    state.counters["image_bytes"] = receiver.Header().ImageBytes();
    ::close(fd);
    board.Stop();
    std::filesystem::remove_all(dir);
}
// Uses real time, because the loop spends most of its time blocked in recv, which CPU time would
// leave out.
BENCHMARK(BM_SimLinkImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
