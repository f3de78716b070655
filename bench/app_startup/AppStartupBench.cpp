// From the board's arrival to the panel on the screen: the application running against the
// board simulator through the transport, offscreen. Each family once, the arrival replayed by
// unplug and replug.
//
// The floor (floor_ms) is what bounds the start-up, measured per arrival in the same run:
//  - the conversation's fixed waits: 500 ms after the arrival, 10 ms after two of the first
//    queries and three 10 ms pauses in the settings queries (550 ms);
//  - the board's answer time where the conversation waits for an answer: the device
//    information, which identifies the model; the other queries go out without waiting.
// The arrival itself (from the replug until the host holds the board's connection) is ours, not
// the board's: the simulator backend learns of the socket from the file system. It is shown as
// arrival_ms and is no part of the floor.
// The R-35's page status and its 500 ms look at the page are not needed before the panel shows
// (the panel asks for the page as it shows), so they are no part of the floor. The status reply
// is often handled inside the panel's show; the look at the page then runs on its own timer
// after the show (were it a wait in the handler, it would hold the panel back by 500 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "client/TovelTransport.h"
#include "main/ApplicationWindows.h"
#include "platform/EventLoopWaiter.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"
#include "sim/BoardSimulator.h"

namespace {

using namespace deskmate;
using Clock = std::chrono::steady_clock;

constexpr double kFixedWaitsSeconds = 0.550;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The board's answer time to the device information after `from` in the packet log.
double DeviceInfoAnswerSeconds(const sim::BoardSimulator& board, std::size_t from) {
    const auto code = protocol::Code::DeviceInfo;
    const auto asked = board.WaitForPacket(sim::Direction::HostToBoard, code, {}, from);
    if (!asked) return 0;
    const auto answered =
        board.WaitForPacket(sim::Direction::BoardToHost, code, {}, asked->index + 1);
    return answered ? Seconds(answered->time - asked->time) : 0;
}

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

void ArrivalToPanel(benchmark::State& state, const char* model) {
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
        main::ApplicationWindows windows(client::TovelTransport(), dialogs);
        main::TFormMain& panel = windows.Main();
        panel.SetTrayProbe([] { return true; });
        panel.SetExitHandler([](int) {});
        platform::PumpEvents();  // the start message: tray, link open, waiting for the board

        double floorSeconds = 0;
        double arrivalSeconds = 0;
        for (auto _ : state) {
            // The unplug is carried out by the simulator's thread: the arrival below must not
            // be the old connection.
            platform::EventLoopWaiter().Pumping(std::chrono::seconds(5),
                                                [&] { return !board.HostConnected(); });
            const std::size_t from = board.RecordCount();
            std::optional<Clock::time_point> arrived;
            const auto start = Clock::now();
            // The arrival as the board sees it, taken apart from the event loop, which the
            // session's own waits hold.
            std::thread arrival([&] {
                if (board.WaitForHost(std::chrono::seconds(10))) arrived = Clock::now();
            });
            board.Replug();
            const bool shown = platform::EventLoopWaiter().Pumping(
                std::chrono::seconds(10), [&] { return panel.isVisible(); });
            const auto end = Clock::now();
            arrival.join();
            if (!shown) {
                state.SkipWithError("panel not shown");
                break;
            }
            state.SetIterationTime(Seconds(end - start));
            arrivalSeconds += Seconds(arrived.value_or(start) - start);
            floorSeconds += kFixedWaitsSeconds + DeviceInfoAnswerSeconds(board, from);

            board.Unplug();
            platform::EventLoopWaiter().Pumping(std::chrono::seconds(5),
                                                [&] { return !panel.isVisible(); });
        }
        const double rounds =
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["floor_ms"] = floorSeconds * 1000 / rounds;
        state.counters["arrival_ms"] = arrivalSeconds * 1000 / rounds;
    }
    board.Stop();
    ::unsetenv("TOVEL_SIMULATOR");
}

BENCHMARK_CAPTURE(ArrivalToPanel, V8, "V-8")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArrivalToPanel, R30T, "R-30T")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArrivalToPanel, R35, "R-35")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArrivalToPanel, T30T, "T-30T")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
