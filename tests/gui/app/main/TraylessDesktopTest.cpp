// The real Vantor_dm on an X desktop that has no tray: Xvfb with twm, a window manager that
// offers none, and a private session bus without a notification service. What the user does is
// done from outside, as the user would (xdotool clicks), and what the desktop shows is read back
// from the X server (window states, window names, root grabs). In both languages.
//
// With DESKMATE_SHOTS_DIR set it also saves the panel's menu and the no-board notice as the
// screen shows them.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "Eventually.h"
#include "XvfbServer.h"

namespace {

using deskmate::testing::Eventually;
using guifixture::XvfbServer;

const QRect kScreen(0, 0, 1920, 1080);
const QString kPanelCaption = QStringLiteral("VANTOR Lumaslate SoftWare");
const QString kApplicationName = QStringLiteral("VANTOR DESKMATE");
// The panel's "–" button: 16 x 16 at (175, 3) in the panel.
const QPoint kMinimiseButton(175 + 8, 3 + 8);

XvfbServer& Server() {
    static XvfbServer server;
    return server;
}

// The desktop for the whole program: the server and its window manager. twm places windows where
// they ask to be and draws no title bars, so the panel stands exactly where the program put it.
const std::string& DesktopError() {
    static const std::string error = [] {
        std::string why;
        if (!Server().Start({{"MAIN", kScreen}}, &why))
            return why.empty() ? std::string("Xvfb did not start") : why;
        static QTemporaryDir home;
        const QString rc = home.filePath(QStringLiteral("twmrc"));
        QFile file(rc);
        if (!file.open(QIODevice::WriteOnly)) return std::string("no twm configuration");
        file.write("NoTitle\nRandomPlacement\nUsePPosition \"on\"\nBorderWidth 0\n");
        file.close();
        static QProcess twm;
        twm.setProgram(QStringLiteral("twm"));
        twm.setArguments(
            {QStringLiteral("-display"), Server().Display(), QStringLiteral("-f"), rc});
        twm.start();
        if (!twm.waitForStarted(5000)) return std::string("twm did not start");
        // twm ends at once when the server lacks its fonts; without it nothing is managed and
        // no window could ever be minimised.
        if (twm.waitForFinished(1000))
            return std::string("twm ended: ") + twm.readAll().toStdString();
        return std::string();
    }();
    return error;
}

// A command against the test's display; its standard output, empty when it failed.
QString Command(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Server().Display());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList VisibleWindows(const QString& how, const QString& pattern) {
    return Command(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), how, pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect WindowGeometry(const QString& window) {
    const QString shell = Command(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                              QStringLiteral("--shell"), window});
    const auto value = [&shell](const char* key) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        return line.match(shell).captured(1).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

QPoint WindowPosition(const QString& window) {
    return WindowGeometry(window).topLeft();
}

// No --sync on the move: xdotool then waits for the pointer to move, forever when it already
// stands there (a second click at the same place). The server takes the move before the click.
void Click(QPoint at, int button) {
    Command(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QString::number(button)});
}

void SaveShot(const QImage& shot, const QString& name) {
    const QByteArray folder = qgetenv("DESKMATE_SHOTS_DIR");
    if (folder.isEmpty() || shot.isNull()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    shot.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
}

class TraylessDesktop : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(DesktopError().empty()) << DesktopError();
        ASSERT_TRUE(m_dir.isValid());
        // A session bus of the test's own: no notification service on it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_bus.waitForStarted(5000)) << "dbus-daemon did not start";
        ASSERT_TRUE(m_bus.waitForReadyRead(10000)) << "dbus-daemon gave no address";
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    }
    void TearDown() override {
        for (QProcess* process : {&m_app, &m_board, &m_bus}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished(5000);
        }
    }

    void StartBoard() {
        m_board.start(QStringLiteral(DESKMATE_BINARY_DIR "/bin/boardsim"),
                      {QStringLiteral("--model"), QStringLiteral("R-30T"),
                       QStringLiteral("--socket"), Socket()});
        ASSERT_TRUE(m_board.waitForStarted(5000));
        ASSERT_TRUE(Eventually([&] { return QFile::exists(Socket()); })) << "no board socket";
    }

    // Vantor_dm in the parameter's language, on the test's display and bus; a board only where
    // the test started one.
    void StartApplication() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("DISPLAY"), Server().Display());
        env.insert(QStringLiteral("LANG"), QLatin1String(GetParam()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("TOVEL_SIMULATOR"), Socket());
        m_app.setProcessEnvironment(env);
        m_app.start(QStringLiteral(DESKMATE_BINARY_DIR "/bin/Vantor_dm"), {});
        ASSERT_TRUE(m_app.waitForStarted(5000));
    }

    QString Socket() const { return m_dir.filePath(QStringLiteral("board.sock")); }
    QString Language() const { return QString::fromLatin1(GetParam()).left(2); }
    QString Output() {
        // Without an event loop the pipe is read only when asked to.
        m_app.waitForReadyRead(10);
        m_output += QString::fromUtf8(m_app.readAllStandardOutput());
        return m_output;
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_busAddress;
    QProcess m_board;
    QProcess m_app;
    QString m_output;
};

// Off for now: it passed in both languages on a lightly loaded machine, but under load a run
// did not end within its bounds; until that is understood it would only make the suite flaky.
TEST_P(TraylessDesktop, DISABLED_RightClickOpensTheTrayMenuAndMinimiseIconifies) {
    StartBoard();
    StartApplication();
    QStringList panels;
    ASSERT_TRUE(Eventually([&] {
        panels = VisibleWindows(QStringLiteral("--name"), QStringLiteral("^") + kPanelCaption);
        return panels.size() == 1;
    })) << "no panel on screen";
    const QString panel = panels.front();
    // The application keeps announcing its listener on its standard output.
    ASSERT_TRUE(Eventually([&] { return Output().contains("Start listening to pipe\n"); }))
        << Output().toStdString();

    // The window manager places the panel after it is mapped, and a click before the panel
    // takes input is lost: the place is read and the click given again until a menu is there.
    QPoint at;
    QPoint clicked;
    const auto menuOpen = [&] {
        for (const QString& window :
             VisibleWindows(QStringLiteral("--classname"), QStringLiteral("Vantor_dm"))) {
            if (window == panel) continue;
            if (WindowGeometry(window).adjusted(-2, -2, 2, 2).contains(clicked)) return true;
        }
        return false;
    };
    // The menu is a window of the program's own, opened at the pointer.
    ASSERT_TRUE(Eventually([&] {
        if (!clicked.isNull() && menuOpen()) return true;
        at = WindowPosition(panel);
        // On the panel's background, below its buttons.
        clicked = at + QPoint(190, 74);
        Click(clicked, 3);
        return false;
    })) << "no menu opened";
    // The menu opens at the pointer, to its left where the screen ends.
    const QImage menu =
        Server().Grab(QRect(clicked - QPoint(260, 90), QSize(420, 260)).intersected(kScreen));
    ASSERT_FALSE(menu.isNull());
    SaveShot(menu, QStringLiteral("panel-menu-%1.png").arg(Language()));

    // "–": to the task bar, as any window is minimised, not hidden into a tray that is not there.
    // The first click may only close the menu, as a click outside a menu does.
    ASSERT_TRUE(Eventually([&] {
        Click(at + kMinimiseButton, 1);
        return Command(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), panel, QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("Iconic"));
    })) << Command(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), panel, QStringLiteral("WM_STATE")})
               .toStdString();
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

TEST_P(TraylessDesktop, WithoutABoardTheNoticeIsOnScreen) {
    StartApplication();  // no board behind the socket
    QStringList notices;
    ASSERT_TRUE(Eventually([&] {
        notices =
            VisibleWindows(QStringLiteral("--name"), QStringLiteral("^") + kApplicationName + "$");
        return notices.size() == 1;
    })) << "no notice on screen";
    const QPoint at = WindowPosition(notices.front());
    const QImage shot = Server().Grab(QRect(at, QSize(600, 200)).intersected(kScreen));
    ASSERT_FALSE(shot.isNull());
    SaveShot(shot, QStringLiteral("no-board-notice-%1.png").arg(Language()));
    // The panel is there too, the way back into the program.
    EXPECT_EQ(VisibleWindows(QStringLiteral("--name"), QStringLiteral("^") + kPanelCaption).size(),
              1);
}

INSTANTIATE_TEST_SUITE_P(Languages, TraylessDesktop,
                         ::testing::Values("en_US.UTF-8", "ja_JP.UTF-8"), [](const auto& info) {
                             return std::string(info.param).substr(0, 2) == "ja" ? "Japanese"
                                                                                 : "English";
                         });

}  // namespace
