// The application against a `boardsim` process through the real transport library: what a user
// sees when the simulator (standing in for the board) dies under an open window.
#include <signal.h>
#include <stdlib.h>

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "GuiFixture.h"
#include "OffscreenScreens.h"
#include "client/TovelTransport.h"
#include "panels/TFormCtrlR30.h"

using namespace guifixture;
using namespace std::chrono_literals;

namespace {

const bool kScreenSet = UseOffscreenScreens();

class WithBoardProcess : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_socketDir.isValid());
    }
    void TearDown() override {
        AppTest::TearDown();
        if (m_board.state() != QProcess::NotRunning) {
            m_board.kill();
            m_board.waitForFinished(5000);
        }
        ::unsetenv("TOVEL_SIMULATOR");
    }

    void StartBoard(const QString& model) {
        const QString socket = m_socketDir.filePath(QStringLiteral("board.sock"));
        m_board.setProgram(QStringLiteral(DESKMATE_BINARY_DIR "/bin/boardsim"));
        m_board.setArguments(
            {QStringLiteral("--model"), model, QStringLiteral("--socket"), socket});
        m_board.start();
        ASSERT_TRUE(m_board.waitForStarted(5000));
        ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(socket); })) << "no board socket";
        ::setenv("TOVEL_SIMULATOR", socket.toLocal8Bit().constData(), 1);
    }
    void KillBoard(int signal) {
        ::kill(static_cast<pid_t>(m_board.processId()), signal);
        m_board.waitForFinished(5000);
    }

  private:
    QTemporaryDir m_socketDir;
    QProcess m_board;
};

// With and without a tray: the session's board-gone behaviour after the kill, seen from inside the
// control panel's own event loop, and nothing left on screen that still claims the board.
class KilledBoard : public WithBoardProcess, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledBoard, UnderAnOpenControlPanelIsDeclaredGone) {
    trayOffered = GetParam();
    StartBoard(QStringLiteral("R-30T"));
    Start(client::TovelTransport());
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected() && Main().isVisible(); }))
        << "panel not shown";
    ASSERT_TRUE(Eventually([&] { return Main().ButtonsOn(); }));
    panels::TFormCtrlR30& controlPanel = Windows().R30Panel();

    bool gone = false;
    QTimer::singleShot(0, &Main(), [&] {
        // Inside the control panel's own event loop.
        if (!Eventually([&] { return controlPanel.isVisible(); })) return;
        KillBoard(SIGKILL);
        gone = Eventually([&] { return !Main().Session().Connected(); }) &&
               Eventually([&] { return !controlPanel.isVisible(); });
        if (controlPanel.isVisible()) controlPanel.reject();
    });
    Main().SpBtCtrlPanel->click();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(controlPanel.isVisible());
    EXPECT_EQ(Main().LabelDevice->text(), QStringLiteral("本体が接続されていません"));
    EXPECT_EQ(Main().TrayIconDeskmate->toolTip(),
              QStringLiteral("DESKMATE\n本体が接続されていません"));
    // With a tray the panel goes to it; without one it stays, saying that no board is there.
    EXPECT_EQ(Main().isVisible() && !Main().isMinimized(), !GetParam());
    EXPECT_TRUE(dialogs.Record().empty());
}

INSTANTIATE_TEST_SUITE_P(TrayOrNot, KilledBoard, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithTray" : "WithoutTray"; });

}  // namespace
