// Whole acquisitions through the source manager, a real data source, Tovel and the board
// simulator: the window, the board conversation, the bitmaps and the ways an acquisition ends.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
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
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/Keys.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "sim/SheetImage.h"
#include "twain/Palette.h"
#include "twaindsm/TwainStrings.h"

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

// The native transfer's block shows the board's sheet pixel for pixel, in the palette of its
// colour mode.
void ExpectBlockShowsTheSheet(const std::uint8_t* block, const ScanCase& c,
                              const sim::BoardSimulator::ImageInfo& expected, const QImage& sheet) {
    const bool v8 = std::string(c.model) == "V-8";
    const std::uint32_t width = Le32(block + 4);
    const std::uint32_t height = Le32(block + 8);
    const std::uint32_t stride = (width + 3) & ~3u;
    const std::uint8_t* palette = block + 40;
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
    const std::uint8_t* pixels = block + 1064;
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

TEST_P(WholeAcquisition, NativeTransferMatchesTheSheetPixelForPixel) {
    const ScanCase& c = GetParam();
    Boot(c.model, c.modelCode, c.rotated);
    board->SetSetting(Code::ColorMode, c.colour ? 1 : 0);
    const auto expected = board->ExpectedImage();
    const QImage sheet = board->Sheet();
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
    ExpectBlockShowsTheSheet(block.get(), c, expected, sheet);
}

INSTANTIATE_TEST_SUITE_P(Boards, WholeAcquisition,
                         ::testing::Values(ScanCase{"WideR30Grey", "R-30T", kR30, 0x57, false,
                                                    false},
                                           ScanCase{"T30Colour", "T-30L", kR30, 0, false, true},
                                           ScanCase{"V8Grey", "V-8", kV8, 0, false, false},
                                           ScanCase{"V8RotatedColour", "V-8", kV8, 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A TWAIN 2 application as written for the usual Linux source manager: it registers its entry
// with DAT_CALLBACK and nothing of the manager's own, runs its own Qt loop and, as TWAIN asks,
// only posts itself the work from the callback. Its transfer handler quits the loop while the
// source's window is still up.
class Twain2Host {
  public:
    struct Call {
        TW_UINT16 message = MSG_NULL;
        std::string origin;
        TW_UINT32 destination = 0;
        TW_UINT32 dg = 0;
        TW_UINT16 dat = 0xFFFF;
        bool withData = false;
        std::thread::id thread;
    };

    Twain2Host() {
        const std::string path = std::string(DESKMATE_BINARY_DIR) + "/lib/libtwaindsm.so";
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            m_entry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
        }
        m_app.Version.MajorNum = 2;
        m_app.ProtocolMajor = 2;
        m_app.ProtocolMinor = 4;
        m_app.SupportedGroups = DG_CONTROL | DG_IMAGE | kTwain2Application;
        platform::SetTwainString(m_app.Manufacturer, "Test maker");
        platform::SetTwainString(m_app.ProductFamily, "Tests");
        platform::SetTwainString(m_app.ProductName, "TWAIN 2 host");
        s_host = this;
    }
    ~Twain2Host() { s_host = nullptr; }  // the manager stays loaded, as in TwainApp

    bool Start(const char* sourceName) {
        if (m_entry == nullptr || Dsm(DAT_PARENT, MSG_OPENDSM, nullptr) != TWRC_SUCCESS)
            return false;
        for (TW_UINT16 rc = Dsm(DAT_IDENTITY, MSG_GETFIRST, &m_source); rc == TWRC_SUCCESS;
             rc = Dsm(DAT_IDENTITY, MSG_GETNEXT, &m_source)) {
            if (platform::TwainString(m_source.ProductName) != sourceName) continue;
            if (Dsm(DAT_IDENTITY, MSG_OPENDS, &m_source) != TWRC_SUCCESS) return false;
            TW_CALLBACK callback{reinterpret_cast<TW_MEMREF>(&OnCall), 0, 0};
            TW_USERINTERFACE ui{TRUE_TW, FALSE_TW, nullptr};
            return Ds(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback) == TWRC_SUCCESS &&
                   Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) == TWRC_SUCCESS;
        }
        return false;
    }
    void Stop() {
        Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
        Dsm(DAT_IDENTITY, MSG_CLOSEDS, &m_source);
        Dsm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    }

    TW_UINT32 Id() const { return m_app.Id; }
    std::vector<Call> calls;
    TW_UINT16 transferResult = TWRC_FAILURE;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> block{nullptr, &std::free};

  private:
    static constexpr TW_UINT32 kTwain2Application = 0x20000000;  // DF_APP2

    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return m_entry(&m_app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return m_entry(&m_app, &m_source, dg, dat, msg, data);
    }

    static TW_UINT16 OnCall(pTW_IDENTITY origin, pTW_IDENTITY destination, TW_UINT32 dg,
                            TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        Twain2Host* host = s_host;
        host->calls.push_back({msg, std::string(platform::TwainString(origin->ProductName)),
                               destination != nullptr ? destination->Id : 0, dg, dat,
                               data != nullptr, std::this_thread::get_id()});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [host, msg] { host->Handle(msg); }, Qt::QueuedConnection);
        return TWRC_SUCCESS;
    }
    void Handle(TW_UINT16 msg) {
        if (msg == MSG_XFERREADY) {
            TW_HANDLE handle = nullptr;
            transferResult = Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
            block.reset(static_cast<std::uint8_t*>(handle));
            TW_PENDINGXFERS pending{};
            Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        }
        QCoreApplication::quit();
    }

    static inline Twain2Host* s_host = nullptr;
    DSMENTRYPROC m_entry = nullptr;
    TW_IDENTITY m_app{};
    TW_IDENTITY m_source{};
};

TEST_F(AcquisitionTest, ATwain2ApplicationIsCalledBackAndItsQuitEndsItsLoop) {
    const ScanCase c{"T30Colour", "T-30L", kR30, 0, false, true};
    Boot(c.model);
    board->SetSetting(Code::ColorMode, 1);
    const auto expected = board->ExpectedImage();
    const QImage sheet = board->Sheet();
    Twain2Host host;
    ASSERT_TRUE(host.Start(kR30));
    // Ends the loop without quit() (and so with another code) should quit() be refused.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(kHangGuard);
    const int loopResult = QApplication::exec();
    guard.stop();
    EXPECT_EQ(loopResult, 0) << "the host's quit() did not end its loop";

    ASSERT_FALSE(host.calls.empty()) << Conversation();
    const Twain2Host::Call& call = host.calls.front();
    EXPECT_EQ(call.message, MSG_XFERREADY);
    EXPECT_EQ(call.origin, kR30);
    EXPECT_EQ(call.destination, host.Id());
    EXPECT_EQ(call.dg, DG_CONTROL);
    EXPECT_EQ(call.dat, DAT_NULL);
    EXPECT_FALSE(call.withData);
    EXPECT_EQ(call.thread, std::this_thread::get_id());
    ASSERT_EQ(host.transferResult, TWRC_XFERDONE);
    ExpectBlockShowsTheSheet(host.block.get(), c, expected, sheet);
    host.Stop();
}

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

struct CancelCase {
    const char* name;
    bool duringImage;  // else while the board scans
    bool escape;       // else the Close button
};

class CancelledAcquisition : public AcquisitionTest,
                             public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledAcquisition, DeliversNothingLeavesTheBoardIdleAndTheNextScanWorks) {
    const CancelCase& c = GetParam();
    Boot("R-30T", 0, false, c.duringImage ? 300ms : 20s);
    // A full-speed port: the image takes seconds to arrive, as a user meets it.
    board->SetLinkPace(sim::kFullSpeedUsbPace);
    Enable(kR30);
    QPushButton* close = nullptr;
    QLabel* status = nullptr;
    ASSERT_TRUE(Eventually([&] {
        QDialog* window = Window();
        if (window == nullptr || !window->isVisible()) return false;
        close = window->findChild<QPushButton*>("ButtonClose2");
        status = window->findChild<QLabel*>("LabelStatus");
        const auto* bar = window->findChild<QProgressBar*>("ProgressBar");
        if (!close->isEnabled()) return false;
        return c.duringImage ? Sent(Code::SendImage) == 1 && bar->value() >= 20
                             : board->State() == protocol::kStateScanPC &&
                                   status->text().startsWith("Acquiring image from R-30T...  ");
    })) << Conversation();
    // The state and progress in the window itself, not only in a title bar nobody may draw.
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->text().endsWith("% Completed.")) << status->text().toStdString();
    EXPECT_EQ(status->text(), Window()->windowTitle());

    const std::size_t from = board->RecordCount();
    if (c.escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(Window(), &escape);
    } else {
        close->click();
    }
    EXPECT_EQ(status->text(), "Cancelling...");
    EXPECT_FALSE(close->isEnabled());
    if (const QByteArray shots = qgetenv("DESKMATE_SHOT_DIR"); !shots.isEmpty()) {
        Window()->grab().save(QStringLiteral("%1/acquisition-cancelling-%2.png")
                                  .arg(QString::fromLocal8Bit(shots), c.name));
    }
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_CLOSEDSREQ); })) << Conversation();
    EXPECT_FALSE(Seen(MSG_XFERREADY));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(board->State(), protocol::kStateStandby);
    EXPECT_EQ(Sent(Code::StartScan), 1u);
    TW_HANDLE handle = nullptr;
    EXPECT_EQ(app->Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE);
    EXPECT_EQ(handle, nullptr);
    // The board is stopped while it scans; one already sending is let finish, and what it sent
    // is taken off the link.
    std::vector<std::uint8_t> keys;
    const auto records = board->Records();
    for (std::size_t i = from; i < records.size(); ++i) {
        if (records[i].direction == sim::Direction::HostToBoard &&
            records[i].code == protocol::ToByte(Code::Key))
            keys.push_back(records[i].bytes.at(6));
    }
    EXPECT_EQ(keys, c.duringImage ? std::vector<std::uint8_t>{}
                                  : std::vector<std::uint8_t>{protocol::kStopKeyNumber});

    // The next acquisition finds the board and the link as if nothing had happened.
    app.reset();
    seen.clear();
    board->SetLinkPace(0);
    auto timings = sim::BoardTimings::Uniform(50ms);
    timings.scan = 300ms;
    board->SetTimings(timings);
    Enable(kR30);
    ASSERT_TRUE(Eventually([&] { return Notified(MSG_XFERREADY); })) << Conversation();
    ASSERT_EQ(app->Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
    std::free(handle);
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelledAcquisition,
                         ::testing::Values(CancelCase{"CloseWhileTheBoardScans", false, false},
                                           CancelCase{"EscapeAtAFifthOfTheImage", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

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

    // The state beside the bar names the board's own model and fits, in either language.
    auto* status = Window()->findChild<QLabel*>("LabelStatus");
    auto statusShown = [&](const char* language, const QString& start) {
        EXPECT_TRUE(Eventually([&] { return status->text().startsWith(start); }))
            << status->text().toStdString();
        EXPECT_GE(status->width(), status->sizeHint().width()) << status->text().toStdString();
        if (const QByteArray shots = qgetenv("DESKMATE_SHOT_DIR"); !shots.isEmpty()) {
            Window()->grab().save(QStringLiteral("%1/acquisition-scanning-%2.png")
                                      .arg(QString::fromLocal8Bit(shots), language));
        }
    };
    statusShown("ENG", "Acquiring image from R-30T...  ");

    Window()->findChild<QAction*>("MenuJapanese")->trigger();
    EXPECT_EQ(close->text(), QString::fromUtf8("閉じる"));
    EXPECT_EQ(platform::ProfileFile(file).ReadString("General", "Language____________", ""),
              "JAPANESE");
    statusShown("JPN", QString::fromUtf8("R-30T から画像を取り込んでいます...  "));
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
