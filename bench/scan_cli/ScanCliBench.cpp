// One sheet scanned with deskmate-scan, from starting the process to the PNG written: an R-30T at
// high resolution (2000 x 3000 one-byte pixels, about 6 MB over the link) on the in-process
// simulator, the link unlimited (usb_full_speed:0) or at the pace of a full-speed USB port
// (usb_full_speed:1), the board scanning for no time or for scan_ms. The counter link_ms is the
// time the image alone takes on the paced link, board_ms the board's own time (its scan and
// the image on the link): what is left above board_ms is our own work.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <string>

#include "WholeScanBoard.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"

namespace {

using namespace std::chrono_literals;
using namespace deskmate;

void BM_WholeScanThroughDeskmateScan(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "scan_cli_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    std::string dir = (std::filesystem::temp_directory_path() / "scanbench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    sim::BoardSimulator board(*sim::BoardModel::ForName("R-30T"));
    const auto scanTime = std::chrono::milliseconds(state.range(1));
    const bool paced = state.range(0) == 1;
    bench::SetUpWholeScanBoard(board, scanTime, paced);
    std::string error;
    if (!board.Start(dir + "/board", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto expected = board.ExpectedImage();
    state.counters["sheet_width"] = expected.width;
    state.counters["sheet_height"] = expected.height;
    const double linkMs = bench::LinkMs(expected, paced);
    state.counters["link_ms"] = linkMs;
    state.counters["board_ms"] = linkMs + double(scanTime.count());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(protocol::kSimulatorEnvVar, QString::fromStdString(dir + "/board"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir + "/config"));
    const QString out = QString::fromStdString(dir + "/sheet.png");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(DESKMATE_SCAN_PATH, {"-q", "-o", out});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            break;
        }
        QFile::remove(out);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholeScanThroughDeskmateScan)
    ->ArgNames({"usb_full_speed", "scan_ms"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 2000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
