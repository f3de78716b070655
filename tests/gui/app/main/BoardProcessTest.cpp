// The application against a `boardsim` process through the real transport library: what a user
// sees when the simulator (standing in for the board) dies under an open window.
#include <signal.h>
#include <stdlib.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "GuiFixture.h"
#include "main/TovelTransport.h"
#include "panels/TFormCtrlR30.h"

using namespace guifixture;
using namespace std::chrono_literals;

namespace {

const bool kScreenSet = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" DESKMATE_SOURCE_DIR
                               "/tests/gui/app/main/screen-1920x1080.json");
    return true;
}();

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
        m_board.setArguments({QStringLiteral("--model"), model, QStringLiteral("--socket"), socket});
        m_board.start();
        ASSERT_TRUE(m_board.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(socket); })) << "no board socket";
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

TEST_F(WithBoardProcess, KilledBoardUnderAnOpenControlPanelIsGoneWithinASecond) {
    StartBoard(QStringLiteral("R-30T"));
    Start(main::TovelTransport());
    ASSERT_TRUE(WaitFor([&] { return Main().isVisible(); }, 10s)) << "panel not shown";
    panels::TFormCtrlR30& controlPanel = Windows().R30Panel();

    bool goneInTime = false;
    qint64 goneAfter = -1;
    QTimer::singleShot(0, &Main(), [&] {
        // Inside the control panel's own event loop.
        ASSERT_TRUE(WaitFor([&] { return controlPanel.isVisible(); }));
        QElapsedTimer clock;
        clock.start();
        KillBoard(SIGTERM);
        goneInTime = WaitFor([&] { return !Main().Session().Connected(); }, 1s);
        WaitFor([&] { return !controlPanel.isVisible(); }, 1s);
        goneAfter = clock.elapsed();
        if (controlPanel.isVisible()) controlPanel.reject();
    });
    Main().SpBtCtrlPanel->click();
    EXPECT_TRUE(goneInTime) << "still connected after " << goneAfter << " ms";
    EXPECT_LT(goneAfter, 1000);
    std::fprintf(stderr, "gone after %lld ms\n", static_cast<long long>(goneAfter));
    EXPECT_FALSE(controlPanel.isVisible());
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(dialogs.Record().empty());
}

}  // namespace
