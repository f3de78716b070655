// The running Vantor_dm lends the board to the other programs of the system and takes it back:
// scanimage, deskmate-scan and a TWAIN application each scan the sheet pixel for pixel while the
// application runs, and the application talks to the board again afterwards. A second borrower
// finds the board busy without harming the first scan; a borrower killed mid-scan does not keep
// the board from the application.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Eventually.h"
#include "ScanimageRun.h"
#include "TempDir.h"
#include "TwainApp.h"
#include "platform/ApplicationChannel.h"
#include "platform/SingleInstanceChannel.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "twain/Palette.h"

namespace deskmate::testing {
namespace {

using namespace std::chrono_literals;
using protocol::Code;
namespace fs = std::filesystem;

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

class BoardSharing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "board_sharing_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    }

    void SetUp() override {
        // The application's channel in a runtime folder of the test's own; every borrower,
        // the TWAIN application in this process included, looks for it there.
        fs::create_directories(m_dir / "runtime");
        fs::permissions(m_dir / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", m_dir.File("runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        setenv(protocol::kSimulatorEnvVar, m_dir.File("board.sock").c_str(), 1);
        unsetenv("DESKMATE_TWAIN_PATH");
        unsetenv("DESKMATE_TWAIN_IMAGE");
        unsetenv("DESKMATE_TWAIN_IMAGE_WAIT_MS");
    }

    void TearDown() override {
        m_twain.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr) widget->close();
        }
        if (m_app.state() != QProcess::NotRunning) {
            // As the driver removal tool ends it: link closed, then the process.
            platform::SingleInstanceChannel::Send(platform::kApplicationChannelName,
                                                  platform::kReleaseDeviceMessage);
            if (!m_app.waitForFinished(10000)) m_app.kill();
            m_app.waitForFinished(5000);
        }
    }

    // An R-30T whose scan to the PC takes `scan`, and Vantor_dm holding it, identified.
    void StartBoardAndApplication(std::chrono::milliseconds scan = 100ms) {
        m_board = std::make_unique<sim::BoardSimulator>(*sim::BoardModel::ForName("R-30T"));
        auto timings = sim::BoardTimings::Uniform(20ms);
        timings.scan = scan;
        m_board->SetTimings(timings);
        std::string error;
        ASSERT_TRUE(m_board->Start(m_dir.File("board.sock"), &error)) << error;

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(QStringLiteral(VANTOR_DM_PATH), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
        // The status query ends the application's identification of the board.
        ASSERT_TRUE(m_board->WaitForPacket(sim::Direction::HostToBoard, Code::Status, kHangGuard));
        ASSERT_TRUE(
            Eventually([&] { return fs::exists(m_dir / "runtime" / "VANTOR DESKMATE Program"); }));
    }

    // After the borrower's last scan command, the application arrives on the board again and
    // goes through its identification up to the status query.
    void ExpectApplicationTookTheBoardBack() {
        std::size_t after = 0;
        for (const sim::PacketRecord& record : m_board->Records()) {
            if (record.direction == sim::Direction::HostToBoard &&
                record.code == protocol::ToByte(Code::StartScan))
                after = record.index + 1;
        }
        ASSERT_GT(after, 0u) << "no borrower started a scan";
        const auto identified = m_board->WaitForPacket(sim::Direction::HostToBoard,
                                                       Code::DeviceInfo, kHangGuard, after);
        ASSERT_TRUE(identified) << "the application did not come back to the board";
        EXPECT_TRUE(m_board->WaitForPacket(sim::Direction::HostToBoard, Code::Status, kHangGuard,
                                           identified->index + 1));
        EXPECT_EQ(m_app.state(), QProcess::Running);
    }

    std::unique_ptr<ScanimageRun> Scanimage(const std::string& name) {
        fs::create_directories(m_dir / name);
        auto run = std::make_unique<ScanimageRun>(
            m_dir.File(name), m_dir.File("board.sock"),
            std::vector<std::string>{"-d", "deskmate:R-30T", "--mode", "Gray", "--format=pnm"});
        EXPECT_TRUE(run->Started());
        return run;
    }

    // scanimage's grey picture is the board's line bytes, top line first.
    void ExpectGreySheet(const ScanimageRun& run) {
        m_board->SetSetting(Code::ColorMode, 0);
        Pnm image;
        ASSERT_TRUE(ParsePnm(run.Output(), &image)) << run.Messages();
        EXPECT_FALSE(image.colour);
        EXPECT_TRUE(image.pixels == m_board->ExpectedImage().bytes);
    }

    bool AwaitScanning() {
        return Eventually([&] { return m_board->State() == protocol::kStateScanPC; });
    }

    TempDir m_dir;
    std::unique_ptr<sim::BoardSimulator> m_board;
    QProcess m_app;
    std::unique_ptr<TwainApp> m_twain;
};

TEST_F(BoardSharing, ScanimageScansWhileTheApplicationRuns) {
    StartBoardAndApplication();
    auto run = Scanimage("scanimage");
    ASSERT_EQ(run->Wait(), 0) << run->Messages();
    ExpectGreySheet(*run);
    ExpectApplicationTookTheBoardBack();
}

TEST_F(BoardSharing, DeskmateScanScansWhileTheApplicationRuns) {
    StartBoardAndApplication();
    QProcess scan;
    scan.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    const QString path = QString::fromStdString(m_dir.File("sheet.png"));
    scan.start(QStringLiteral(DESKMATE_SCAN_PATH), {"-o", path});
    ASSERT_TRUE(scan.waitForFinished(static_cast<int>(kHangGuard.count())));
    ASSERT_EQ(scan.exitCode(), 0) << scan.readAllStandardError().toStdString();

    // The R-30's bitmap is its line bytes through the colour palette, padded white to 32.
    const auto expected = m_board->ExpectedImage();
    const QImage image(path);
    ASSERT_EQ(image.width(), (expected.width + 31) & ~31);
    ASSERT_EQ(image.height(), expected.height);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb want = qRgb(255, 255, 255);
            if (x < expected.width) {
                const twain::Rgb rgb = twain::PaletteEntry(
                    true, expected.bytes[std::size_t(y) * expected.width + std::size_t(x)]);
                want = qRgb(rgb.red, rgb.green, rgb.blue);
            }
            ASSERT_EQ(image.pixel(x, y), want) << x << "," << y;
        }
    }
    ExpectApplicationTookTheBoardBack();
}

TEST_F(BoardSharing, TwainApplicationScansThroughTheDataSourceWhileTheApplicationRuns) {
    StartBoardAndApplication();
    m_board->SetSetting(Code::ColorMode, 0);
    m_twain = std::make_unique<TwainApp>();
    ASSERT_TRUE(m_twain->OpenManager());
    ASSERT_TRUE(m_twain->OpenSource("VANTOR R-30 Series"));
    TW_USERINTERFACE ui{TRUE_TW, FALSE_TW, nullptr};
    ASSERT_EQ(m_twain->Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    bool ready = false;
    ASSERT_TRUE(Eventually([&] {
        for (const ReceivedNotification& n : m_twain->DeliverNow())
            ready = ready || n.message == MSG_XFERREADY;
        return ready;
    }));

    TW_HANDLE handle = nullptr;
    ASSERT_EQ(m_twain->Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    std::unique_ptr<std::uint8_t, decltype(&std::free)> block(static_cast<std::uint8_t*>(handle),
                                                              &std::free);
    const auto expected = m_board->ExpectedImage();
    const std::uint32_t width = Le32(block.get() + 4);
    const std::uint32_t height = Le32(block.get() + 8);
    ASSERT_EQ(width, (std::uint32_t(expected.width) + 31u) & ~31u);
    ASSERT_EQ(height, std::uint32_t(expected.height));
    // Bottom-up rows of palette indices after the header and the 256-entry palette; the
    // padding columns are white.
    const std::uint8_t* pixels = block.get() + 1064;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t{width} * (height - 1 - y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t want = x < std::uint32_t(expected.width)
                                          ? expected.bytes[std::size_t(y) * expected.width + x]
                                          : 0xFF;
            ASSERT_EQ(row[x], want) << "pixel " << x << "," << y;
        }
    }
    TW_PENDINGXFERS pending{};
    m_twain->Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    m_twain.reset();  // disables and closes the source: the board goes back
    ExpectApplicationTookTheBoardBack();
}

TEST_F(BoardSharing, SecondBorrowerIsBusyAndTheFirstScanStaysWhole) {
    // Long enough a scan that the second borrower gives up while the first still scans.
    StartBoardAndApplication(12s);
    auto first = Scanimage("first");
    ASSERT_TRUE(AwaitScanning()) << first->Messages();
    auto second = Scanimage("second");
    EXPECT_NE(second->Wait(), 0);
    EXPECT_NE(second->Messages().find("Device busy"), std::string::npos) << second->Messages();
    EXPECT_TRUE(second->Output().empty());

    ASSERT_EQ(first->Wait(), 0) << first->Messages();
    ExpectGreySheet(*first);
    ExpectApplicationTookTheBoardBack();
}

TEST_F(BoardSharing, BorrowerKilledMidScanLeavesTheBoardToTheApplication) {
    StartBoardAndApplication(30s);
    auto borrower = Scanimage("killed");
    ASSERT_TRUE(AwaitScanning()) << borrower->Messages();
    borrower.reset();  // SIGKILL: no word to the application, the link closes with the process
    ExpectApplicationTookTheBoardBack();
}

}  // namespace
}  // namespace deskmate::testing
