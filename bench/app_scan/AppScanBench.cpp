// One sheet scanned with the main application, as its user does it: Vantor_dm (the real program)
// on a private X server against the in-process simulator, an R-30T at high resolution (2000 x
// 3000, six megapixels), the board scanning for scan_ms and the image on a link paced like a
// full-speed USB port. The scan key on the panel is clicked from outside (xdotool) and the time
// runs until the image window is on the screen.
//
// Anchor: board_ms, the board's own time (its scan and the image on the link).
// Memory of the process, in 24-bit copies of the sheet (width x height x 3 bytes) over what it
// held idle with the board connected just before the click:
//  - peak_copies    VmHWM after the scan over the idle VmRSS;
//  - settled_copies VmRSS once the process has stopped working after the image is shown.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "WholeScanBoard.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"

namespace {

using namespace std::chrono_literals;
using namespace deskmate;
using Clock = std::chrono::steady_clock;

// The panel's scan key, in the panel's own pixels (its place and size on the form).
constexpr int kScanKeyX = 15 + 20;
constexpr int kScanKeyY = 21 + 20;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit,
             std::chrono::milliseconds step = 20ms) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(step);
    }
    return done();
}

// Xvfb on the first free display from :70; ended with the object.
class XServer {
  public:
    bool Start() {
        for (int display = 70; display < 120; ++display) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(display);
            if (QFile::exists(socket) || QFile::exists(lock)) continue;
            m_server.start(QStringLiteral("Xvfb"),
                           {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000)) return false;
            if (WaitFor([&] { return QFile::exists(socket); }, 10s)) {
                m_display = QStringLiteral(":%1").arg(display);
                return true;
            }
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        return false;
    }
    ~XServer() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    const QString& Display() const { return m_display; }

  private:
    QProcess m_server;
    QString m_display;
};

QString Run(const QString& display, const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString VisibleWindow(const QString& display, const QString& title) {
    return Run(display, QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^%1$").arg(title)})
        .section(QLatin1Char('\n'), 0, 0);
}

std::optional<QPoint> WindowPosition(const QString& display, const QString& window) {
    const QString shell =
        Run(display, QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const auto value = [&shell](const char* key) -> std::optional<int> {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        const auto match = line.match(shell);
        if (!match.hasMatch()) return std::nullopt;
        return match.captured(1).toInt();
    };
    const auto x = value("X");
    const auto y = value("Y");
    if (!x || !y) return std::nullopt;
    return QPoint(*x, *y);
}

// A field of /proc/<pid>/status in kB; -1 when unreadable.
long StatusKb(qint64 pid, const char* field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// User and system clock ticks the process has used.
long CpuTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLong() + fields[12].toLong();
}

// Until the process has used no CPU for 600 ms (or 20 s have passed): its work is done.
void WaitUntilQuiet(qint64 pid) {
    long last = CpuTicks(pid);
    int quiet = 0;
    const auto end = Clock::now() + 20s;
    while (quiet < 3 && Clock::now() < end) {
        std::this_thread::sleep_for(200ms);
        const long now = CpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

void BM_ScanKeyToImageWindow(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "app_scan_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    XServer x;
    if (!x.Start()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    QTemporaryDir dir;
    sim::BoardSimulator board(*sim::BoardModel::ForName("R-30T"));
    const auto scanTime = std::chrono::milliseconds(state.range(0));
    bench::SetUpWholeScanBoard(board, scanTime, true);
    const QString socket = dir.filePath(QStringLiteral("board"));
    std::string error;
    if (!board.Start(socket.toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto expected = board.ExpectedImage();
    const double sheetKb = double(expected.width) * expected.height * 3 / 1024.0;
    state.counters["board_ms"] = bench::LinkMs(expected, true) + double(scanTime.count());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "LC_ALL", "LC_MESSAGES"})
        env.remove(QLatin1String(variable));
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QString::fromLatin1(protocol::kSimulatorEnvVar), socket);

    double peak = 0;
    double settled = 0;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(DESKMATE_MAIN_PATH), {});
        const qint64 pid = app.processId();
        QString panel;
        const bool ready =
            app.waitForStarted(5000) &&
            WaitFor(
                [&] {
                    return !(panel = VisibleWindow(x.Display(), "VANTOR Lumaslate SoftWare"))
                                .isEmpty();
                },
                30s, 100ms) &&
            board.WaitForHost(30s);
        const std::optional<QPoint> at = ready ? WindowPosition(x.Display(), panel) : std::nullopt;
        if (!at) {
            state.SkipWithError("the panel did not show");
            break;
        }
        // Connected and through its first queries: what it holds now is its idle memory.
        WaitUntilQuiet(pid);
        const long idleKb = StatusKb(pid, "VmRSS");
        const auto clicked = Clock::now();
        Run(x.Display(), QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at->x() + kScanKeyX),
             QString::number(at->y() + kScanKeyY), QStringLiteral("click"), QStringLiteral("1")});
        if (!WaitFor([&] { return !VisibleWindow(x.Display(), QStringLiteral("Image")).isEmpty(); },
                     60s)) {
            state.SkipWithError("the image window did not show");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - clicked).count());
        WaitUntilQuiet(pid);
        peak = double(StatusKb(pid, "VmHWM") - idleKb) / sheetKb;
        settled = double(StatusKb(pid, "VmRSS") - idleKb) / sheetKb;
        app.kill();
        app.waitForFinished(10000);
        board.WaitForHostGone(10s);
    }
    state.counters["peak_copies"] = peak;
    state.counters["settled_copies"] = settled;
}
BENCHMARK(BM_ScanKeyToImageWindow)
    ->ArgNames({"scan_ms"})
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace
