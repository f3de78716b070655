// The real Vantor_dm on an X desktop that has no tray: Xvfb with twm, a window manager that
// offers none, and a private session bus without a notification service. What the user does is
// done from outside, as the user would (xdotool clicks), and what the desktop shows is read back
// from the X server (focus, window states, menus, window names, root grabs). In both languages.
//
// With DESKMATE_SHOTS_DIR set it also saves the panel's menu, the iconified panel and the no-board
// notice as the screen shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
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

// What the server holds now, read over a connection of the test's own: the window manager's and
// the program's doing is waited for by looking at it, and a look costs no process, so the waits
// below poll in Eventually's steps.
xcb_connection_t* X() {
    static xcb_connection_t* const connection = [] {
        xcb_connection_t* c = xcb_connect(Server().Display().toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c) != 0) {
            xcb_disconnect(c);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        return c;
    }();
    return connection;
}

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root;
}

xcb_window_t FocusWindow() {
    const auto reply = Owned(xcb_get_input_focus_reply(X(), xcb_get_input_focus(X()), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// The ICCCM state the window manager gives a client: Normal (1), Iconic (3); none while unmanaged.
std::optional<std::uint32_t> WmState(xcb_window_t window) {
    const auto atom =
        Owned(xcb_intern_atom_reply(X(), xcb_intern_atom(X(), 0, 8, "WM_STATE"), nullptr));
    if (!atom) return std::nullopt;
    const auto reply = Owned(xcb_get_property_reply(
        X(), xcb_get_property(X(), 0, window, atom->atom, atom->atom, 0, 2), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

// Where the window stands on the screen; empty when it is gone.
QRect ScreenGeometry(xcb_window_t window) {
    const auto geometry =
        Owned(xcb_get_geometry_reply(X(), xcb_get_geometry(X(), window), nullptr));
    const auto origin = Owned(xcb_translate_coordinates_reply(
        X(), xcb_translate_coordinates(X(), window, Root(), 0, 0), nullptr));
    if (!geometry || !origin) return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// A popup holding `point`: a shown window at the top that no window manager placed (a menu,
// never the panel or its frame).
bool PopupAt(QPoint point) {
    const auto tree = Owned(xcb_query_tree_reply(X(), xcb_query_tree(X(), Root()), nullptr));
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = Owned(xcb_get_window_attributes_reply(
            X(), xcb_get_window_attributes(X(), children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->override_redirect == 0)
            continue;
        if (ScreenGeometry(children[i]).contains(point)) return true;
    }
    return false;
}

// What the user does, through the server's input extension as a pointer and keyboard would. No
// --sync on a move: xdotool then waits for the pointer to move, forever when it already stands
// there. The server takes each command's input before the next command's.
void Input(const QStringList& arguments) {
    Command(QStringLiteral("xdotool"), arguments);
}

void MovePointer(QPoint to) {
    Input({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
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
        ASSERT_NE(X(), nullptr) << "no connection to the test's display";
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

TEST_P(TraylessDesktop, RightClickOpensTheTrayMenuAndMinimiseIconifies) {
    StartBoard();
    StartApplication();
    QStringList panels;
    ASSERT_TRUE(Eventually([&] {
        panels = VisibleWindows(QStringLiteral("--name"), QStringLiteral("^") + kPanelCaption);
        return panels.size() == 1;
    })) << "no panel on screen";
    const xcb_window_t panel = panels.front().toUInt();
    ASSERT_TRUE(Eventually([&] { return WmState(panel) == kNormalState; }))
        << "the window manager did not take the panel";
    // The application keeps announcing its listener on its standard output.
    ASSERT_TRUE(Eventually([&] { return Output().contains("Start listening to pipe\n"); }))
        << Output().toStdString();
    const QPoint at = ScreenGeometry(panel).topLeft();
    // On the panel's background, below its buttons.
    const QPoint onPanel = at + QPoint(190, 74);

    // twm gives the keyboard to the window the pointer enters, and takes it back to the root when
    // the pointer leaves a window for one it does not manage, a menu included. A program without
    // the focus is not active, and Qt closes the menus of an inactive program. So the pointer
    // enters the panel, and the right button stays down until the menu holds the pointer, as a
    // user's finger does: while a button is down the pointer belongs to the window it pressed,
    // and the window manager sees no leaving.
    MovePointer(onPanel);
    ASSERT_TRUE(Eventually(
        [&] {
            if (FocusWindow() == panel) return true;
            MovePointer(at + QPoint(-40, 200));
            MovePointer(onPanel);
            return false;
        },
        std::chrono::seconds(10)))
        << "the panel never had the focus";
    Input({QStringLiteral("mousedown"), QStringLiteral("3")});
    const bool opened = Eventually([&] { return PopupAt(onPanel); });
    Input({QStringLiteral("mouseup"), QStringLiteral("3")});
    ASSERT_TRUE(opened) << "no menu opened";
    EXPECT_TRUE(PopupAt(onPanel)) << "the menu closed on the button's release";
    // The menu opens at the pointer, to its left where the screen ends.
    const QImage menu =
        Server().Grab(QRect(onPanel - QPoint(260, 90), QSize(420, 260)).intersected(kScreen));
    ASSERT_FALSE(menu.isNull());
    SaveShot(menu, QStringLiteral("panel-menu-%1.png").arg(Language()));
    Input({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(Eventually([&] { return !PopupAt(onPanel); })) << "Escape left the menu open";

    // "–": to the task bar, as any window is minimised, not hidden into a tray that is not there.
    MovePointer(at + kMinimiseButton);
    Input({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(Eventually([&] { return WmState(panel) == kIconicState; }))
        << "the panel's window state is " << WmState(panel).value_or(0);
    // twm shows an iconified window as a label where the window stood.
    const QImage desktop =
        Server().Grab(QRect(at - QPoint(300, 50), QSize(600, 200)).intersected(kScreen));
    ASSERT_FALSE(desktop.isNull());
    SaveShot(desktop, QStringLiteral("panel-iconified-%1.png").arg(Language()));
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
    const QPoint at = ScreenGeometry(notices.front().toUInt()).topLeft();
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
