// The board shared on the network: the real saned serves the backend on a loopback address, the
// real scanimage reaches it through SANE's net backend, each with a configuration folder of its
// own (the server's dll.conf naming only this backend, the client's only "net").
//
// The net backend knows no port but the SANE service's own (6566), so each test's server listens
// on an address of its own within 127.0.0.0/8, where that port is free.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>

#include "Eventually.h"
#include "ScanimageRun.h"
#include "TempDir.h"
#include "protocol/BoardStates.h"
#include "sim/BoardSimulator.h"

using namespace deskmate;
using namespace std::chrono_literals;
using deskmate::testing::Pnm;
using deskmate::testing::SaneProgram;
using deskmate::testing::ScanimageRun;

namespace {

constexpr std::uint16_t kSanePort = 6566;

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A loopback address whose SANE port nobody listens on.
std::string FreeLoopbackAddress() {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string address = "127." + std::to_string(1 + random() % 254) + "." +
                                    std::to_string(random() % 256) + "." +
                                    std::to_string(1 + random() % 254);
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(kSanePort);
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
        ::close(probe);
        if (free) return address;
    }
    return {};
}

class SanedShare : public ::testing::Test {
  protected:
    void StartBoardAndServer(std::chrono::milliseconds scan) {
        auto model = sim::BoardModel::ForName("R-30T");
        ASSERT_TRUE(model);
        m_board = std::make_unique<sim::BoardSimulator>(*model);
        auto timings = sim::BoardTimings::Uniform(20ms);
        timings.scan = scan;
        m_board->SetTimings(timings);
        ASSERT_TRUE(m_board->Start(m_dir.File("board.sock")));

        m_address = FreeLoopbackAddress();
        ASSERT_FALSE(m_address.empty());
        std::filesystem::create_directories(m_dir / "server");
        std::filesystem::create_directories(m_dir / "client");
        std::filesystem::create_directories(m_dir / "saned");
        WriteFile(m_dir / "server" / "saned.conf", "127.0.0.1\n");
        WriteFile(m_dir / "server" / "dll.conf", "deskmate\n");
        WriteFile(m_dir / "client" / "dll.conf", "net\n");
        WriteFile(m_dir / "client" / "net.conf", m_address + "\n");

        m_saned = std::make_unique<ScanimageRun>(
            m_dir.File("saned"), m_dir.File("board.sock"),
            std::vector<std::string>{"-l", "-b", m_address, "-p", std::to_string(kSanePort), "-d",
                                     "3", "-e"},
            SaneProgram{DESKMATE_SANED, m_dir.File("server")});
        ASSERT_TRUE(m_saned->Started());
        ASSERT_TRUE(deskmate::testing::Eventually([&] {
            return m_saned->Messages().find("waiting for control connection") != std::string::npos;
        })) << m_saned->Messages();
    }
    std::unique_ptr<ScanimageRun> Client(const std::vector<std::string>& args,
                                         const std::string& name) {
        std::filesystem::create_directories(m_dir / name);
        auto run =
            std::make_unique<ScanimageRun>(m_dir.File(name), m_dir.File("board.sock"), args,
                                           SaneProgram{DESKMATE_SCANIMAGE, m_dir.File("client")});
        EXPECT_TRUE(run->Started());
        return run;
    }
    std::string Device() const { return "net:" + m_address + ":deskmate:R-30T"; }
    bool AwaitState(std::uint8_t state) {
        return deskmate::testing::Eventually([&] { return m_board->State() == state; });
    }
    void ExpectSheetThroughTheNetwork(const std::string& name) {
        auto run = Client({"-d", Device(), "--mode", "Gray", "--format=pnm"}, name);
        ASSERT_EQ(run->Wait(), 0) << run->Messages() << m_saned->Messages();
        Pnm image;
        ASSERT_TRUE(deskmate::testing::ParsePnm(run->Output(), &image));
        m_board->SetSetting(protocol::Code::ColorMode, 0);
        EXPECT_TRUE(image.pixels == m_board->ExpectedImage().bytes) << "pixels differ";
    }

    deskmate::testing::TempDir m_dir;
    std::unique_ptr<sim::BoardSimulator> m_board;
    std::string m_address;
    std::unique_ptr<ScanimageRun> m_saned;
};

TEST_F(SanedShare, ListsAndScansTheBoardPixelExact) {
    StartBoardAndServer(50ms);
    auto list = Client({"-L"}, "list");
    EXPECT_EQ(list->Wait(), 0) << list->Messages();
    EXPECT_NE(list->Output().find("device `" + Device() + "' is a VANTOR R-30T"), std::string::npos)
        << list->Output() << m_saned->Messages();
    ExpectSheetThroughTheNetwork("scan");
}

TEST_F(SanedShare, AClientKilledMidScanStopsTheBoardAndFreesIt) {
    // The board's scan outlasts the hang guard twice over: a board back in standby was stopped,
    // not finished.
    StartBoardAndServer(2 * deskmate::testing::kHangGuard);
    auto run = Client({"-d", Device(), "--mode", "Gray", "--format=pnm"}, "killed");
    ASSERT_TRUE(AwaitState(protocol::kStateScanPC)) << run->Messages() << m_saned->Messages();
    // Killed once saned serves the scan. (Killed in the moment between saned's answer to the
    // start and the client's data connection, saned itself waits in accept() for good.)
    ASSERT_TRUE(deskmate::testing::Eventually([&] {
        return m_saned->Messages().find("do_scan: start") != std::string::npos;
    })) << m_saned->Messages();
    run->Kill();
    run->Wait();
    EXPECT_TRUE(AwaitState(protocol::kStateStandby)) << m_saned->Messages();
    EXPECT_TRUE(m_board->WaitForHostGone(deskmate::testing::kHangGuard)) << m_saned->Messages();

    // The next client finds the board free and gets a whole sheet.
    m_board->SetTimings(sim::BoardTimings::Uniform(20ms));
    ExpectSheetThroughTheNetwork("next");
}

}  // namespace
