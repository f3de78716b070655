// A whole 3000 x 2000 sheet (6 000 000 pixels: an R-30 at high resolution) through the SANE
// backend and the in-process simulator with nothing limiting the link, beside the same image
// bytes read straight off the simulator's socket (24 scans each: a scan through the backend takes
// about 120 ms, and the handful a short run makes says more about the first one than about a
// sheet); and the backend's own per-sheet work
// (receiving the transfers, handing out the lines in 32 KiB reads as scanimage asks for them)
// beside a plain copy of the same bytes, and, for colour, beside a plain palette loop.

#include <benchmark/benchmark.h>
#include <sane/sane.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "PlainCopy.h"
#include "ScanLines.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Palette.h"
#include "sim/BoardSimulator.h"
#include "sim/SheetImage.h"

extern "C" {
SANE_Status sane_deskmate_init(SANE_Int*, SANE_Auth_Callback);
SANE_Status sane_deskmate_open(SANE_String_Const, SANE_Handle*);
void sane_deskmate_close(SANE_Handle);
SANE_Status sane_deskmate_control_option(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);
SANE_Status sane_deskmate_start(SANE_Handle);
SANE_Status sane_deskmate_read(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
void sane_deskmate_cancel(SANE_Handle);
}

namespace {

using namespace deskmate;
using namespace std::chrono_literals;

constexpr std::size_t kReadSize = 32 * 1024;  // scanimage's read buffer
constexpr std::size_t kPixels = 3000 * 2000;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The simulated R-30T at high resolution, grey or colour, scanning at once.
struct Board {
    explicit Board(bool colour) {
        board = std::make_unique<sim::BoardSimulator>(*sim::BoardModel::ForName("R-30T"));
        board->SetTimings(sim::BoardTimings::Uniform(1ms));
        board->SetSetting(protocol::Code::Resolution, 1);
        board->SetSetting(protocol::Code::ColorMode, colour ? 1 : 0);
        // The simulator draws a sheet the first time it is scanned (about 100 ms, most of it in
        // Qt's threads): drawn here, so that no side of the comparison counts it.
        board->ExpectedImage();
        socket = "/tmp/deskmate-sane-bench-" + std::to_string(::getpid()) + ".sock";
        board->Start(socket);
        ::setenv("TOVEL_SIMULATOR", socket.c_str(), 1);
    }
    std::unique_ptr<sim::BoardSimulator> board;
    std::string socket;
};

void BM_WholeScanThroughBackend(benchmark::State& state) {
    const bool colour = state.range(0) == 1;
    Board board(colour);
    sane_deskmate_init(nullptr, nullptr);
    SANE_Handle handle = nullptr;
    if (sane_deskmate_open("", &handle) != SANE_STATUS_GOOD) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<SANE_Byte> buffer(kReadSize);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        std::size_t total = 0;
        if (sane_deskmate_start(handle) != SANE_STATUS_GOOD) {
            state.SkipWithError("start failed");
            break;
        }
        SANE_Int length = 0;
        while (sane_deskmate_read(handle, buffer.data(), kReadSize, &length) == SANE_STATUS_GOOD)
            total += static_cast<std::size_t>(length);
        sane_deskmate_cancel(handle);
        cpu += ProcessCpuSeconds() - before;
        if (total != kPixels * (colour ? 3 : 1)) state.SkipWithError("short image");
    }
    sane_deskmate_close(handle);
    state.counters["cpu_ms_per_sheet"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_WholeScanThroughBackend)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(24);

// Floor: the same conversation and image bytes straight off the socket into one buffer.
void BM_WholeScanRawSocket(benchmark::State& state) {
    Board board(false);
    bench_floor::RawBoard raw(board.socket);
    if (!raw.Connected()) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<std::uint8_t> image(kPixels);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        if (raw.Scan(image.data(), image.size()) != kPixels) state.SkipWithError("short image");
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_sheet"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_WholeScanRawSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(24);

// ---- the backend's own work per sheet, without the link

struct Transfers {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> image;
};

const Transfers& SheetTransfers() {
    static const Transfers t = [] {
        Transfers made;
        made.image = sim::EncodeLines(sim::GenerateWhiteboard(3000, 2000, 1), false);
        made.header.resize(protocol::kImageHeaderSize);
        protocol::BuildImageHeader(2000, 3000, 0, made.image, made.header.data());
        return made;
    }();
    return t;
}

void BM_BackendReceivesAndHandsOutLines(benchmark::State& state) {
    const bool colour = state.range(0) == 1;
    const Transfers& t = SheetTransfers();
    auto geometry = *sane::GeometryOf(false, false, 2000, 3000, colour,
                                      static_cast<std::uint32_t>(t.image.size()));
    std::vector<std::uint8_t> image(t.image.size());
    std::vector<std::uint8_t> out(kReadSize);
    for (auto _ : state) {
        protocol::ImageReceiver receiver(image);
        receiver.Begin(t.header);
        for (std::size_t at = 0; at < t.image.size(); at += protocol::kMaxInTransfer) {
            const std::size_t n = std::min(protocol::kMaxInTransfer, t.image.size() - at);
            receiver.Append(std::span(t.image.data() + at, n));
        }
        const std::size_t total = geometry.OutputBytes();
        for (std::size_t at = 0; at < total; at += kReadSize) {
            const std::size_t n = std::min(kReadSize, total - at);
            sane::WriteOutput(geometry, image, at, std::span(out.data(), n));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.image.size()));
}
BENCHMARK(BM_BackendReceivesAndHandsOutLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Floor: the same bytes copied in as the transfers come and out in the same reads.
void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
    const Transfers& t = SheetTransfers();
    std::vector<std::uint8_t> image(t.image.size());
    std::vector<std::uint8_t> out(kReadSize);
    for (auto _ : state) {
        bench_floor::CopyInChunks(image.data(), t.image.data(), image.size(),
                                  protocol::kMaxInTransfer);
        for (std::size_t at = 0; at < image.size(); at += kReadSize) {
            bench_floor::CopyInChunks(out.data(), image.data() + at,
                                      std::min(kReadSize, image.size() - at), kReadSize);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.image.size()));
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

// Floor of the colour hand-out: the same bytes copied in as the transfers come, and handed out
// as RGB through a 256-entry palette by a plain loop, in reads of whole pixels as near 32 KiB as
// they go.
void BM_PlainPaletteExpansion(benchmark::State& state) {
    const Transfers& t = SheetTransfers();
    std::uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i) {
        const protocol::Rgb entry = protocol::PaletteEntry(true, i);
        palette[i][0] = entry.red;
        palette[i][1] = entry.green;
        palette[i][2] = entry.blue;
    }
    std::vector<std::uint8_t> image(t.image.size());
    std::vector<std::uint8_t> out(kReadSize);
    const std::size_t pixelsPerRead = kReadSize / 3;
    for (auto _ : state) {
        bench_floor::CopyInChunks(image.data(), t.image.data(), image.size(),
                                  protocol::kMaxInTransfer);
        for (std::size_t at = 0; at < image.size(); at += pixelsPerRead) {
            bench_floor::ExpandThroughPalette(out.data(), image.data() + at,
                                              std::min(pixelsPerRead, image.size() - at), palette);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.image.size()));
}
BENCHMARK(BM_PlainPaletteExpansion)->Unit(benchmark::kMillisecond);

}  // namespace
