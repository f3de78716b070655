// Whole acquisitions through the source manager, a real data source, Tovel and the board
// simulator: the window, the board conversation, the bitmaps and the ways an acquisition ends.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Eventually.h"
#include "SimClient.h"
#include "TempDir.h"
#include "ThreadCount.h"
#include "TwainApp.h"
#include "platform/ProfileFile.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "sim/SheetImage.h"
#include "twain/Palette.h"

namespace deskmate::testing {
namespace {

using namespace std::chrono_literals;
using protocol::Code;

constexpr const char* kR30 = "VANTOR R-30 Series";
constexpr const char* kV8 = "VANTOR V-8 Series";

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

class AcquisitionTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "twain_acquisition_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    }

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
        unsetenv("DESKMATE_TWAIN_PATH");
        unsetenv("DESKMATE_TWAIN_IMAGE");
        unsetenv("DESKMATE_TWAIN_IMAGE_WAIT_MS");
        socket = (dir.Path() / "board").string();
        setenv(protocol::kSimulatorEnvVar, socket.c_str(), 1);
    }

    void TearDown() override {
        app.reset();  // disables and closes the source while the board is still there
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) != nullptr) widget->close();
        }
        QCoreApplication::processEvents();
    }

    sim::BoardSimulator& Boot(const char* model, std::uint8_t modelCode = 0, bool rotated = false,
                              sim::Millis scan = 300ms) {
        auto m = *sim::BoardModel::ForName(model);
        if (modelCode != 0) m.modelCode = modelCode;
        m.rotatedLayout = rotated;
        board = std::make_unique<sim::BoardSimulator>(m);
        auto timings = sim::BoardTimings::Uniform(50ms);
        timings.scan = scan;
        board->SetTimings(timings);
        if (std::getenv("DESKMATE_TEST_TRACE") != nullptr) {
            board->SetLogSink(
                [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        }
        std::string error;
        EXPECT_TRUE(board->Start(socket, &error)) << error;
        return *board;
    }

    void Enable(const char* source) {
        app = std::make_unique<TwainApp>();
        ASSERT_TRUE(app->OpenManager());
        ASSERT_TRUE(app->OpenSource(source));
        TW_USERINTERFACE ui{TRUE_TW, FALSE_TW, nullptr};
        ASSERT_EQ(app->Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }

    // Takes the notifications the manager holds for the application (which has no event loop of
    // its own to take them), then says whether `message` is among all taken so far.
    bool Notified(TW_UINT16 message) {
        for (const ReceivedNotification& n : app->DeliverNow()) seen.push_back(n.message);
        return Seen(message);
    }
    // Among the notifications taken so far.
    bool Seen(TW_UINT16 message) const {
        return std::find(seen.begin(), seen.end(), message) != seen.end();
    }

    static QDialog* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "TWAIN Acquisition") return qobject_cast<QDialog*>(widget);
        }
        return nullptr;
    }
    static QStringList Messages(QString* title = nullptr) {
        QStringList texts;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                texts << box->text();
                if (title != nullptr) *title = box->windowTitle();
            }
        }
        return texts;
    }
    // An R-30 acquisition ended with this one message box, its window hidden, nothing delivered.
    void ExpectEndedWith(const char* text) const {
        QString title;
        EXPECT_EQ(Messages(&title), QStringList{text});
        EXPECT_EQ(title, "R-30 Series TWAIN");
        ASSERT_NE(Window(), nullptr);
        EXPECT_FALSE(Window()->isVisible());
        EXPECT_FALSE(Seen(MSG_XFERREADY));
    }
    // The conversation so far, for failure messages.
    std::string Conversation() const {
        std::string text;
        if (board) {
            for (const auto& r : board->Records()) text += sim::DescribePacket(r) + "\n";
        }
        return text + "messages: " + Messages().join("; ").toStdString();
    }
    std::size_t Sent(Code code) const {
        std::size_t count = 0;
        for (const auto& r : board->Records())
            count += r.direction == sim::Direction::HostToBoard && r.code == protocol::ToByte(code);
        return count;
    }

    TempDir dir;
    std::string socket;
    std::unique_ptr<sim::BoardSimulator> board;
    std::unique_ptr<TwainApp> app;
    std::vector<TW_UINT16> seen;
};

struct ScanCase {
    const char* name;
    const char* model;
    const char* source;
    std::uint8_t modelCode;
    bool rotated;
    bool colour;
};

class WholeAcquisition : public AcquisitionTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(WholeAcquisition, NativeTransferMatchesTheSheetPixelForPixel) {
    const ScanCase& c = GetParam();
    Boot(c.model, c.modelCode, c.rotated);
    board->SetSetting(Code::ColorMode, c.colour ? 1 : 0);
    const auto expected = board->ExpectedImage();
    const QImage sheet = board->Sheet();
    const bool v8 = std::string(c.model) == "V-8";
    Enable(c.source);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_XFERREADY); }))
        << Messages().join("; ").toStdString();
    EXPECT_FALSE(Seen(MSG_CLOSEDSREQ));
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->size(), QSize(460, 100));

    TW_HANDLE handle = nullptr;
    ASSERT_EQ(app->Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    std::unique_ptr<std::uint8_t, decltype(&std::free)> block(static_cast<std::uint8_t*>(handle),
                                                              &std::free);
    const std::uint32_t width = Le32(block.get() + 4);
    const std::uint32_t height = Le32(block.get() + 8);
    const std::uint32_t stride = (width + 3) & ~3u;
    const std::uint8_t* palette = block.get() + 40;
    for (int i = 0; i < 256; ++i) {
        const twain::Rgb rgb = twain::PaletteEntry(c.colour, i);
        ASSERT_EQ((twain::Rgb{palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]}), rgb) << i;
    }
    // The sheet as the board saw it: the sim's line bytes (R-30, bands included) or its sheet.
    const int sheetWidth = v8 ? sheet.width() : expected.width;
    const int sheetHeight = v8 ? sheet.height() : expected.height;
    auto sheetByte = [&](int x, int y) {
        if (!v8) return expected.bytes[static_cast<std::size_t>(y) * expected.width + x];
        return c.colour ? sim::Colour332Byte(sheet.pixel(x, y)) : sim::GreyByte(sheet.pixel(x, y));
    };
    // Padding: R-30 and the V-8's columns to a multiple of 32 pixels, the rotated V-8's lines.
    EXPECT_EQ(width, c.rotated ? std::uint32_t(sheetWidth) : (sheetWidth + 31u) & ~31u);
    EXPECT_EQ(height, c.rotated ? (sheetHeight + 31u) & ~31u : std::uint32_t(sheetHeight));
    const std::uint8_t* pixels = block.get() + 1064;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Bottom-up rows: the top line shown is the last one stored.
        const std::uint8_t* row = pixels + std::size_t{stride} * (height - 1 - y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool inSheet = x < std::uint32_t(sheetWidth) && y < std::uint32_t(sheetHeight);
            const std::uint8_t want = inSheet ? sheetByte(int(x), int(y)) : 0xFF;
            ASSERT_EQ(row[x], want) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, WholeAcquisition,
                         ::testing::Values(ScanCase{"WideR30Grey", "R-30T", kR30, 0x57, false,
                                                    false},
                                           ScanCase{"T30Colour", "T-30L", kR30, 0, false, true},
                                           ScanCase{"V8Grey", "V-8", kV8, 0, false, false},
                                           ScanCase{"V8RotatedColour", "V-8", kV8, 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionTest, LoadingAndOpeningASourceLeavesTheBoardAlone) {
    Boot("R-30T");
    const std::size_t threads = ThreadCount();
    app = std::make_unique<TwainApp>();
    ASSERT_TRUE(app->OpenManager());
    ASSERT_TRUE(app->OpenSource(kR30));
    // Nothing was left running that could reach for the board later.
    EXPECT_EQ(ThreadCount(), threads);
    // And nothing reached for it meanwhile: the board admits one host and takes them in turn, so
    // a host of the test's own that gets the hello found it free, with nothing written to it.
    sim::test::SimClient sentinel;
    EXPECT_TRUE(sentinel.Connect(socket)) << "the board was taken";
    EXPECT_EQ(board->RecordCount(), 0u);
}

TEST_F(AcquisitionTest, AfterDeliveryTheReadyBoardEndsItWithoutASecondScan) {
    Boot("R-30T");
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_XFERREADY); }));
    // The application takes its time: the next poll finds the board ready again.
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); }));
    EXPECT_EQ(Sent(Code::StartScan), 1u);
    EXPECT_EQ(Sent(Code::SendImage), 1u);
    EXPECT_TRUE(Messages().isEmpty());
}

struct EndCase {
    const char* name;
    bool v8;
    std::uint8_t state;
    std::uint8_t error;
    bool updateMode;
    const char* text;
};

class BoardStateEnds : public AcquisitionTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BoardStateEnds, WithTheStateOrErrorText) {
    const EndCase& c = GetParam();
    Boot(c.v8 ? "V-8" : "R-30T");
    if (c.updateMode) {
        board->SetUpdateMode(true);
    } else {
        board->SetState(c.state);
    }
    board->SetError(c.error);
    Enable(c.v8 ? kV8 : kR30);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); }));
    QString title;
    EXPECT_EQ(Messages(&title), QStringList{QString::fromUtf8(c.text)});
    EXPECT_EQ(title, c.v8 ? "V-8 TWAIN" : "R-30 Series TWAIN");
    EXPECT_FALSE(Seen(MSG_XFERREADY));
    EXPECT_EQ(Sent(Code::StartScan), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    States, BoardStateEnds,
    ::testing::Values(EndCase{"Printing", false, 2, 0, false,
                              "Scanning and print is in progress..."},
                      EndCase{"FeedWithFullStick", false, 6, 7, false,
                              "(FL ERROR)The USB memory device is full."},
                      EndCase{"FirmwareUpdateOverError", false, 252, 3, true,
                              "The lumaslate unit is in firmware-update mode."},
                      // The V-8 scans for the PC in state 16: its 15 is a state it does not expect.
                      EndCase{"V8UnexpectedState", true, 15, 0, false, "ERROR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AcquisitionTest, NoBoardWithinFiveSeconds) {
    Enable(kR30);  // nothing listens on the socket
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); }));
    EXPECT_EQ(Messages(), QStringList{"USB could not be opened !"});
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(AcquisitionTest, BoardRemovedInTheMiddleOfTheImage) {
    Boot("R-30T");
    board->InjectFault(sim::Fault::UnplugMidImage, 1, protocol::ToByte(Code::SendImage));
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); }));
    EXPECT_EQ(Messages(), QStringList{"USB communications Lost !"});
    EXPECT_FALSE(Seen(MSG_XFERREADY));
}

TEST_F(AcquisitionTest, ImageChecksumMismatchDeliversNothing) {
    Boot("R-30T");
    board->InjectFault(sim::Fault::CorruptImage, 1, protocol::ToByte(Code::SendImage));
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); })) << Conversation();
    EXPECT_EQ(Messages(), QStringList{"Receive bad packet from R-30 devive !"});
    EXPECT_FALSE(Seen(MSG_XFERREADY));
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(app->Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
}

TEST_F(AcquisitionTest, BoardThatStopsTakingCommandsEndsItAfterTheRetry) {
    Boot("R-30T", 0, false, 20s);
    Enable(kR30);
    ASSERT_TRUE(
        Eventually([&] { return Window() && Window()->isVisible() && board->State() == 15; }));
    board->InjectFault(sim::Fault::StopReading);
    // The next status query times out after a second; the retry finds the queue emptied.
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); })) << Conversation();
    ExpectEndedWith("Send packet to R-30 via USB failed !");
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(app->Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);

    // What waited on the link is the one failed query: nothing was written after it.
    const std::size_t from = board->RecordCount();
    board->ClearFault(sim::Fault::StopReading);
    ASSERT_TRUE(board->WaitForPacket(sim::Direction::HostToBoard, Code::Status, kHangGuard, from));
    // The source lets go of the board: the board reads what is left on the link before it sees
    // the host gone, so its log then holds everything the source wrote.
    app->CloseSource();
    ASSERT_TRUE(board->WaitForHostGone(kHangGuard));
    const auto records = board->Records();
    std::size_t afterStall = 0;
    for (std::size_t i = from; i < records.size(); ++i)
        afterStall += records[i].direction == sim::Direction::HostToBoard;
    EXPECT_EQ(afterStall, 1u) << Conversation();
}

// The image was asked for, and then the board sends nothing (more): with the poll stopped and
// Close disabled only the source's own bound ends the wait.
class QuietBoardEnds : public AcquisitionTest, public ::testing::WithParamInterface<sim::Fault> {};

TEST_P(QuietBoardEnds, AsIfTheCableWerePulled) {
    setenv("DESKMATE_TWAIN_IMAGE_WAIT_MS", "1500", 1);
    Boot("R-30T");
    board->InjectFault(GetParam(), 1, protocol::ToByte(Code::SendImage));
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); })) << Conversation();
    ExpectEndedWith("USB communications Lost !");
    EXPECT_EQ(Sent(Code::SendImage), 1u);
    EXPECT_TRUE(board->HostConnected());  // the board is still there, only silent
}

INSTANTIATE_TEST_SUITE_P(Faults, QuietBoardEnds,
                         ::testing::Values(sim::Fault::Stall, sim::Fault::StallMidImage),
                         [](const auto& info) {
                             return info.param == sim::Fault::Stall ? "NoImage" : "HalfAnImage";
                         });

TEST_F(AcquisitionTest, CloseDuringScanningSendsTheStopKey) {
    Boot("R-30T", 0, false, 20s);
    Enable(kR30);
    QPushButton* close = nullptr;
    ASSERT_TRUE(Eventually(
        [&] {
            close = Window() ? Window()->findChild<QPushButton*>("ButtonClose2") : nullptr;
            return close && close->isEnabled() && board->State() == 15 &&
                   Window()->windowTitle().startsWith("Acquiring image from R-30...  ");
        },
        10s));
    EXPECT_TRUE(Window()->windowTitle().endsWith("% Completed."));
    const std::size_t from = board->RecordCount();
    close->click();
    const auto key = board->WaitForPacket(sim::Direction::HostToBoard, Code::Key, kHangGuard, from);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->bytes.at(6), 0);
    // The board stops and is ready again: the acquisition follows it with a new scan.
    ASSERT_TRUE(Eventually([&] { return Sent(Code::StartScan) == 2; }));
}

TEST_F(AcquisitionTest, LanguageFileIsPutInPlaceAndSwitched) {
    Boot("R-30T", 0, false, 20s);
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Window() && Window()->isVisible(); }));
    const auto file = dir.Path() / "config" / "vantor-deskmate" / "twain_32" / "R30" / "R30Tw.ini";
    platform::ProfileFile ini(file);
    EXPECT_EQ(ini.ReadString("Messages", "MsgStatusStandby____", ""), "Ready");
    EXPECT_EQ(ini.ReadString("General", "Language____________", ""), "ENGLISH");
    auto* close = Window()->findChild<QPushButton*>("ButtonClose2");
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(Window()->findChild<QWidget*>("LabelDeviceType")->property("text").toString(),
              "Model: R-30T   Version: V10.02");

    Window()->findChild<QAction*>("MenuJapanese")->trigger();
    EXPECT_EQ(close->text(), QString::fromUtf8("閉じる"));
    EXPECT_EQ(platform::ProfileFile(file).ReadString("General", "Language____________", ""),
              "JAPANESE");
    Window()->findChild<QAction*>("MenuEnglish")->trigger();
    EXPECT_EQ(close->text(), "Close");
}

TEST_F(AcquisitionTest, TextsKeptInTheEarlierFolderAreMovedAndUsed) {
    // A user who chose Japanese while the sources kept their texts in config/deskmate.
    const auto earlier = dir.Path() / "config" / "deskmate" / "twain_32" / "R30";
    std::filesystem::create_directories(earlier);
    std::filesystem::copy_file(std::filesystem::path(DESKMATE_BINARY_DIR) /
                                   "share/deskmate/twain_32/R30/Loc/JPN/R30Tw.ini",
                               earlier / "R30Tw.ini");
    Boot("R-30T", 0, false, 20s);
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Window() && Window()->isVisible(); }));
    EXPECT_EQ(Window()->findChild<QPushButton*>("ButtonClose2")->text(),
              QString::fromUtf8("閉じる"));
    const auto moved = dir.Path() / "config" / "vantor-deskmate" / "twain_32" / "R30" / "R30Tw.ini";
    EXPECT_EQ(platform::ProfileFile(moved).ReadString("General", "Language____________", ""),
              "JAPANESE");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "config" / "deskmate"));
}

}  // namespace
}  // namespace deskmate::testing
