// From the board's arrival to the panel on the screen: the application running against the
// board simulator through the transport, offscreen. The conversation's own waits set the floor:
// 500 ms after the arrival, 10 ms after two of the first queries and three 10 ms pauses in the
// settings queries (550 ms); everything above it is the transport, the board's answers and the
// windows. The R-35 adds its own 500 ms: its ready status is followed by a 500 ms look at the
// page before the panel shows. Each family once, the arrival replayed by unplug and replug.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "main/ApplicationWindows.h"
#include "main/TovelTransport.h"
#include "platform/EventLoopWaiter.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"
#include "sim/BoardSimulator.h"

namespace {

using namespace deskmate;
using Clock = std::chrono::steady_clock;

constexpr double kFloorSeconds = 0.550;
constexpr double kR35FloorSeconds = kFloorSeconds + 0.500;

QApplication& App() {
    static int argc = 1;
    static char arg0[] = "app_startup";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

void ArrivalToPanel(benchmark::State& state, const char* model, double floorSeconds) {
    App();
    QTemporaryDir dir;
    settings::LoadAppConfig(dir.path().toStdString());
    auto boardModel = *sim::BoardModel::ForName(model);
    sim::BoardSimulator board(boardModel);
    const std::string socket = (dir.path() + QStringLiteral("/board.sock")).toStdString();
    if (!board.Start(socket)) {
        state.SkipWithError("board simulator did not start");
        return;
    }
    board.Unplug();
    ::setenv("TOVEL_SIMULATOR", socket.c_str(), 1);

    platform::ScriptedDialogs dialogs;
    {
        main::ApplicationWindows windows(main::TovelTransport(), dialogs);
        main::TFormMain& panel = windows.Main();
        panel.SetTrayProbe([] { return true; });
        panel.SetExitHandler([](int) {});
        platform::PumpEvents();  // the start message: tray, link open, waiting for the board

        for (auto _ : state) {
            const auto start = Clock::now();
            board.Replug();
            const bool shown = platform::EventLoopWaiter().Pumping(
                std::chrono::seconds(10), [&] { return panel.isVisible(); });
            const auto end = Clock::now();
            if (!shown) {
                state.SkipWithError("panel not shown");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());

            board.Unplug();
            platform::EventLoopWaiter().Pumping(std::chrono::seconds(5),
                                                [&] { return !panel.isVisible(); });
        }
        state.counters["floor_ms"] = floorSeconds * 1000;
    }
    board.Stop();
    ::unsetenv("TOVEL_SIMULATOR");
}

BENCHMARK_CAPTURE(ArrivalToPanel, V8, "V-8", kFloorSeconds)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArrivalToPanel, R30T, "R-30T", kFloorSeconds)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArrivalToPanel, R35, "R-35", kR35FloorSeconds)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArrivalToPanel, T30T, "T-30T", kFloorSeconds)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
