// One sheet as a TWAIN application acquires it: the application loads libtwaindsm.so, opens
// the R-30 series' data source (R30tw.ds) without its user interface, asks for one native
// transfer and closes the source again. An R-30T at high resolution (2000 x 3000, about 6 MB)
// on the in-process simulator, the board scanning for scan_ms and the image on a link paced
// like a full-speed USB port. The time runs from opening the source to the source closed with
// the image in the application's hands.
//
// Anchor: board_ms, the board's own time (its scan and the image on the link).
//
// The application is written the way TWAIN applications are: notifications arrive through the
// registered callback, and its own Qt event loop runs while it waits (the data source's timers
// live there, as they would in any Qt application hosting it).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WholeScanBoard.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "twaindsm/twain.h"

namespace {

using namespace std::chrono_literals;
using namespace deskmate;
using Clock = std::chrono::steady_clock;

std::atomic<bool> g_transferReady{false};
std::atomic<bool> g_closeRequested{false};

TW_UINT16 OnNotification(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg,
                         TW_MEMREF) {
    if (msg == MSG_XFERREADY) g_transferReady = true;
    if (msg == MSG_CLOSEDSREQ) g_closeRequested = true;
    return TWRC_SUCCESS;
}

void Name(TW_STR32& field, const char* text) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

struct Host {
    DSMENTRYPROC entry = nullptr;
    TW_IDENTITY app{};
    TW_IDENTITY source{};

    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry(&app, &source, dg, dat, msg, data);
    }
};

// The application's event loop until `flag` is set; the callback may come on another thread,
// so the loop looks at the flag every 10 ms as well.
bool RunLoopUntil(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (flag) loop.quit();
    });
    look.start(10);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!flag) loop.exec();
    return flag;
}

void BM_TwainApplicationAcquires(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "twain_host_bench";
    static char* argv[] = {name, nullptr};
    QTemporaryDir dir;
    const std::string socket = dir.filePath(QStringLiteral("board")).toStdString();
    ::setenv(protocol::kSimulatorEnvVar, socket.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit().constData(),
             1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);

    sim::BoardSimulator board(*sim::BoardModel::ForName("R-30T"));
    const auto scanTime = std::chrono::milliseconds(state.range(0));
    bench::SetUpWholeScanBoard(board, scanTime, true);
    std::string error;
    if (!board.Start(socket, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto expected = board.ExpectedImage();
    state.counters["board_ms"] = bench::LinkMs(expected, true) + double(scanTime.count());

    void* library = dlopen(DESKMATE_MANAGER_PATH, RTLD_NOW | RTLD_LOCAL);
    Host host;
    host.entry = library ? reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry")) : nullptr;
    if (host.entry == nullptr) {
        state.SkipWithError("no source manager");
        return;
    }
    host.app.Version.MajorNum = 1;
    host.app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    host.app.ProtocolMinor = TWON_PROTOCOLMINOR;
    host.app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    Name(host.app.Manufacturer, "Bench");
    Name(host.app.ProductFamily, "Bench");
    Name(host.app.ProductName, "twain host bench");
    if (host.Dsm(DAT_PARENT, MSG_OPENDSM, nullptr) != TWRC_SUCCESS) {
        state.SkipWithError("the manager did not open");
        return;
    }
    TW_IDENTITY found{};
    bool any = false;
    for (TW_UINT16 rc = host.Dsm(DAT_IDENTITY, MSG_GETFIRST, &found); rc == TWRC_SUCCESS;
         rc = host.Dsm(DAT_IDENTITY, MSG_GETNEXT, &found)) {
        if (std::string(found.ProductName).find("R-30") != std::string::npos) {
            any = true;
            break;
        }
    }
    if (!any) {
        state.SkipWithError("no R-30 data source");
        return;
    }

    for (auto _ : state) {
        g_transferReady = false;
        g_closeRequested = false;
        const auto start = Clock::now();
        host.source = found;
        if (host.Dsm(DAT_IDENTITY, MSG_OPENDS, &host.source) != TWRC_SUCCESS) {
            state.SkipWithError("the data source did not open");
            break;
        }
        TW_CALLBACK callback{reinterpret_cast<TW_MEMREF>(&OnNotification), 0, 0};
        host.Ds(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);
        TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
        bool ok = host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS &&
                  RunLoopUntil(g_transferReady, 60s);
        TW_HANDLE handle = nullptr;
        ok = ok && host.Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle) == TWRC_XFERDONE;
        std::free(handle);
        TW_PENDINGXFERS pending{};
        host.Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        host.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        host.Dsm(DAT_IDENTITY, MSG_CLOSEDS, &host.source);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("no image");
            break;
        }
    }
    host.Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
}
BENCHMARK(BM_TwainApplicationAcquires)
    ->ArgNames({"scan_ms"})
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
