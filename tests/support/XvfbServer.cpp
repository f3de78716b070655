#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace guifixture {

namespace {

// Runs `argv` (found on the PATH) with DISPLAY set to `display`, its output thrown away.
pid_t Launch(const std::vector<std::string>& argv, const QString& display, int keepFd = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (!display.isEmpty()) ::setenv("DISPLAY", display.toLocal8Bit().constData(), 1);
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd) ::close(fd);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

bool RunToEnd(const std::vector<std::string>& argv, const QString& display) {
    const pid_t pid = Launch(argv, display);
    if (pid < 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void End(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Millimetres at 96 dots per inch: RandR wants a physical size and Qt derives its DPI from it.
int Millimetres(int pixels) {
    return pixels * 254 / 960;
}

}  // namespace

XvfbServer::~XvfbServer() {
    StopCompositor();
    End(m_server);
}

bool XvfbServer::Installed() {
    return RunToEnd({"sh", "-c", "command -v Xvfb"}, {});
}

bool XvfbServer::Start(const std::vector<XvfbMonitor>& monitors, std::string* error) {
    QRect screen;
    for (const XvfbMonitor& monitor : monitors) screen |= monitor.geometry;
    int pipe[2];
    if (::pipe(pipe) != 0) {
        *error = "no pipe for Xvfb's display number";
        return false;
    }
    // -displayfd: the server takes the first free display and says which, so parallel test
    // programs never race for one. -noreset: the monitors are the server's state, and a server
    // that resets when its last client leaves would drop them between the clients below.
    m_server = Launch(
        {"Xvfb", "-displayfd", std::to_string(pipe[1]), "-noreset", "-nolisten", "tcp", "-screen",
         "0",
         std::to_string(screen.right() + 1) + "x" + std::to_string(screen.bottom() + 1) + "x24"},
        {}, pipe[1]);
    ::close(pipe[1]);
    std::string number;
    pollfd ready{pipe[0], POLLIN, 0};
    while (::poll(&ready, 1, 20000) == 1) {
        char c;
        if (::read(pipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(pipe[0]);
    if (number.empty()) {
        *error = "Xvfb did not start";
        End(m_server);
        return false;
    }
    m_display = std::stoi(number);
    bool first = true;
    for (const XvfbMonitor& monitor : monitors) {
        const QRect& g = monitor.geometry;
        const std::string geometry =
            std::to_string(g.width()) + "/" + std::to_string(Millimetres(g.width())) + "x" +
            std::to_string(g.height()) + "/" + std::to_string(Millimetres(g.height())) + "+" +
            std::to_string(g.x()) + "+" + std::to_string(g.y());
        // The first monitor takes over the server's one output, which drops the monitor that
        // spans the whole screen; the others stand on no output.
        if (!RunToEnd({"xrandr", "--setmonitor", monitor.name, geometry, first ? "screen" : "none"},
                      Display())) {
            *error = "xrandr could not declare monitor " + monitor.name +
                     " (scripts/install-deps installs x11-xserver-utils)";
            return false;
        }
        first = false;
    }
    return true;
}

void XvfbServer::UseForQt() const {
    ::setenv("DISPLAY", Display().toLocal8Bit().constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool XvfbServer::StartCompositor(const QRect& uncovered, std::string* error) {
    m_compositor = Launch({"xcompmgr"}, Display());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        const QImage seen = Grab(uncovered);
        bool flat = !seen.isNull();
        for (int y = 0; flat && y < seen.height(); ++y)
            for (int x = 0; flat && x < seen.width(); ++x)
                flat = seen.pixel(x, y) == seen.pixel(0, 0);
        if (flat) return true;
        int status = 0;
        if (::waitpid(m_compositor, &status, WNOHANG) == m_compositor) {
            m_compositor = -1;
            *error = "xcompmgr ended (scripts/install-deps installs it)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "xcompmgr never painted the screen";
    return false;
}

void XvfbServer::StopCompositor() {
    End(m_compositor);
}

QImage XvfbServer::Grab(const QRect& area) const {
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QString file = dir.filePath(QStringLiteral("grab.png"));
    const std::string crop = std::to_string(area.width()) + "x" + std::to_string(area.height()) +
                             "+" + std::to_string(area.x()) + "+" + std::to_string(area.y());
    if (!RunToEnd(
            {"import", "-window", "root", "-crop", crop, "+repage", "png24:" + file.toStdString()},
            Display())) {
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

}  // namespace guifixture
