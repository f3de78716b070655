// Our TWAIN client end to end: the manager's catalog, the choice of source, the acquisition
// without the source's dialog, and what reaches the after-scan handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"
#include "image/ScanReception.h"
#include "image/TwainClient.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "twain/Palette.h"

namespace deskmate::image {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A second copy of the R-30's source listed before the installed ones: two sources hold
// "VANTOR R-30 Series" and three hold "VANTOR", the copy first in the manager's order. The manager
// reads its catalog once per process, so this is set up once for the whole program.
class TwainClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "twain_client_gui_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
        // The copy finds Tovel as the installed ones do, one folder up (the same file, so the
        // process still has one transport).
        static testing::TempDir extra;
        const fs::path lib = fs::path(DESKMATE_BINARY_DIR) / "lib";
        fs::create_directories(extra.Path() / "twain");
        fs::copy_file(lib / "twain/R30tw.ds", extra.Path() / "twain/AAcopy.ds",
                      fs::copy_options::overwrite_existing);
        fs::create_symlink(lib / "libTovel.so", extra.Path() / "libTovel.so");
        setenv("DESKMATE_TWAIN_PATH", (extra.Path() / "twain").c_str(), 1);
    }

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        unsetenv("DESKMATE_TWAIN_IMAGE");
        setenv(protocol::kSimulatorEnvVar, (dir.Path() / "board").c_str(), 1);
    }

    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr) widget->close();
        }
        QCoreApplication::processEvents();
    }

    sim::BoardSimulator& Boot(const char* model) {
        board = std::make_unique<sim::BoardSimulator>(*sim::BoardModel::ForName(model));
        auto timings = sim::BoardTimings::Uniform(20ms);
        timings.scan = 200ms;
        board->SetTimings(timings);
        std::string error;
        EXPECT_TRUE(board->Start((dir.Path() / "board").string(), &error)) << error;
        return *board;
    }

    testing::TempDir dir;
    std::unique_ptr<sim::BoardSimulator> board;
};

// Declared first: the manager is loaded once per process, and this must run before it is.
TEST_F(TwainClientTest, AManagerThatCannotBeLoadedGives3AndNoSourceGives4) {
    TwainClient client("/nonexistent/libtwaindsm.so");
    EXPECT_EQ(client.Initialise(), kScanCannotInitialise);
    EXPECT_FALSE(client.Initialised());
    EXPECT_EQ(client.Acquire(kR30SourceText), kScanNoSource);
    EXPECT_TRUE(client.SourceNames().empty());
}

TEST_F(TwainClientTest, CatalogInTheManagersOrder) {
    TwainClient client;
    ASSERT_EQ(client.Initialise(), kScanDone);
    EXPECT_EQ(client.Initialise(), kScanDone);  // once is enough; again does nothing
    EXPECT_EQ(client.SourceNames(),
              (std::vector<std::string>{kR30SourceText, kR30SourceText, kV8SourceText}));
}

TEST_F(TwainClientTest, NoSourceNameHoldsTheTextGives4WithoutTouchingTheBoard) {
    Boot("R-30T");
    TwainClient client;
    ASSERT_EQ(client.Initialise(), kScanDone);
    EXPECT_EQ(client.Acquire("vantor r-30 series"), kScanNoSource);  // case matters
    EXPECT_EQ(client.Acquire("VANTOR T-30 Series"), kScanNoSource);
    EXPECT_TRUE(client.SourceName().empty());
    EXPECT_EQ(board->RecordCount(), 0u);
}

TEST_F(TwainClientTest, TheFirstOfTwoMatchingSourcesIsUsed) {
    Boot("R-30T");
    TwainClient client;
    ASSERT_EQ(client.Initialise(), kScanDone);
    int delivered = 0;
    client.SetAfterScan([&](const QImage&) { ++delivered; });
    // "VANTOR" is in every source's name: the first, the R-30's copy, scans this R-30 (the
    // last, the V-8's, would not).
    EXPECT_EQ(client.Acquire("VANTOR"), kScanDone);
    EXPECT_EQ(client.SourceName(), kR30SourceText);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(client.Acquire(kR30SourceText), kScanDone);
    EXPECT_EQ(delivered, 2);
}

TEST_F(TwainClientTest, R30SheetReachesTheHandlerAndBecomesThe24BitBody) {
    Boot("R-30T");
    board->SetSetting(protocol::Code::ColorMode, 1);
    const auto expected = board->ExpectedImage();
    TwainClient client;
    ASSERT_EQ(client.Initialise(), kScanDone);
    ScanReception reception;
    std::vector<bool> busy;
    client.SetBusyChanged([&](bool on) { busy.push_back(on); });
    client.SetAfterScan([&](const QImage& image) { reception.AfterScan(image); });
    reception.SetPending();
    ASSERT_EQ(client.Acquire(kR30SourceText), kScanDone);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(reception.Pending());
    const QImage& body = reception.Body();
    ASSERT_EQ(body.format(), QImage::Format_RGB888);
    ASSERT_EQ(body.height(), expected.height);
    EXPECT_EQ(reception.ScanWidth(), (expected.width + 31) & ~31);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const twain::Rgb rgb = twain::PaletteEntry(
                true, expected.bytes[std::size_t(y) * expected.width + std::size_t(x)]);
            ASSERT_EQ(body.pixel(x, y), qRgb(rgb.red, rgb.green, rgb.blue)) << x << "," << y;
        }
    }
}

TEST_F(TwainClientTest, ASourceThatEndsWithoutAnImageIsStillAFinishedAcquisition) {
    Boot("R-30T").SetState(2);  // printing: the source says so and asks to be closed
    TwainClient client;
    ASSERT_EQ(client.Initialise(), kScanDone);
    bool delivered = false;
    client.SetAfterScan([&](const QImage&) { delivered = true; });
    EXPECT_EQ(client.Acquire(kR30SourceText), kScanDone);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(board->WaitForHostGone(5s)) << "the source did not let go of the board";
}

}  // namespace
}  // namespace deskmate::image
