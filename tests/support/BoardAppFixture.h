#pragma once
// The whole application against the in-process board simulator, through the real transport
// library: the board starts first, then every window as the program builds them. For tests that
// link the main window, the simulator and the transport library.

#include <stdlib.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#include "GuiFixture.h"
#include "client/TovelTransport.h"
#include "sim/BoardSimulator.h"

namespace guifixture {

class WithBoard : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_socketDir.isValid());
    }
    void TearDown() override {
        AppTest::TearDown();
        if (board) board->Stop();
        ::unsetenv("TOVEL_SIMULATOR");
        if (m_configHomeSet) ::unsetenv("XDG_CONFIG_HOME");
    }

    // What the application remembers between runs (the image window's folder and format) goes
    // to this test's own folder, not the user's.
    void UsePrivateConfigHome() {
        ::setenv("XDG_CONFIG_HOME", (m_socketDir.path() + "/config").toLocal8Bit().constData(), 1);
        m_configHomeSet = true;
    }
    // This test's own folder (the board's socket lives there too).
    QString Dir() const { return m_socketDir.path(); }

    // Starts the board, then the application, and waits until the panel shows (or `wait` ends).
    void StartWithBoard(sim::BoardModel model, bool expectPanel = true) {
        model.timings = timings;
        board = std::make_unique<sim::BoardSimulator>(model);
        LogConversationIfAsked(*board);
        const std::string socket =
            (m_socketDir.path() + QStringLiteral("/board.sock")).toStdString();
        std::string error;
        ASSERT_TRUE(board->Start(socket, &error)) << error;
        ::setenv("TOVEL_SIMULATOR", socket.c_str(), 1);
        Start(client::TovelTransport());
        if (expectPanel) {
            ASSERT_TRUE(Eventually([&] { return Main().isVisible(); })) << "panel not shown";
            platform::PumpEvents();
        }
    }
    void StartWithBoard(const char* name, bool expectPanel = true) {
        StartWithBoard(*sim::BoardModel::ForName(name), expectPanel);
    }

    // With DESKMATE_TEST_PACKET_LOG naming a file, every byte the board and the application
    // exchange is appended there, one packet a line, so that a conversation can be compared
    // between two builds.
    static void LogConversationIfAsked(sim::BoardSimulator& simulator) {
        const char* path = std::getenv("DESKMATE_TEST_PACKET_LOG");
        if (!path || !*path) return;
        auto out = std::make_shared<std::ofstream>(path, std::ios::app);
        auto mutex = std::make_shared<std::mutex>();
        simulator.SetLogSink(
            [out, mutex](const std::string& line) {
                std::lock_guard lock(*mutex);
                *out << line << '\n' << std::flush;
            },
            sim::PacketDetail::EveryByte);
    }

    std::vector<int> HostCodes(std::size_t from = 0) const {
        std::vector<int> codes;
        for (const auto& record : board->Records()) {
            if (record.direction == sim::Direction::HostToBoard && record.index >= from) {
                codes.push_back(record.code);
            }
        }
        return codes;
    }
    // The last key the host sent (code 13, P0).
    int LastKey() const {
        int key = -1;
        for (const auto& record : board->Records()) {
            if (record.direction == sim::Direction::HostToBoard && record.code == 13 &&
                record.bytes.size() > 6) {
                key = record.bytes[6];
            }
        }
        return key;
    }
    // Counts the session's reports that the board left or was declared gone; the last thing
    // the session does about it.
    void CountGone() {
        QObject::connect(&Main().Session().Panel(), &device::PanelSignals::HideIfAlone, &Main(),
                         [this] { ++gone; });
    }

    int gone = 0;

    // Set before the board starts: how long the board takes for each step.
    sim::BoardTimings timings = sim::BoardTimings::Uniform(std::chrono::milliseconds(20));
    std::unique_ptr<sim::BoardSimulator> board;

  private:
    QTemporaryDir m_socketDir;
    bool m_configHomeSet = false;
};

}  // namespace guifixture
