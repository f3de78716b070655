// The application against the in-process board simulator, through the real transport library:
// the conversation the board sees, the panel a user sees, and the board going wrong or away.
#include <stdlib.h>

#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <functional>

#include "BoardAppFixture.h"
#include "GuiFixture.h"
#include "OffscreenScreens.h"
#include "SimClient.h"
#include "client/TovelTransport.h"
#include "device/AppEvent.h"
#include "main/InstanceMessages.h"
#include "platform/SingleInstanceChannel.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"
#include "sim/BoardSimulator.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::sim::BoardModel;
using deskmate::sim::BoardSimulator;
using deskmate::sim::Direction;

namespace {

// The screen this program runs on: one 1920 x 1080 monitor (set before the application starts).
const bool kScreenSet = UseOffscreenScreens();

// The codes the application asks first on every arrival; with a model name it does not know, these
// three are all the board ever hears (see the unknown-model test below).
const std::vector<int> kFirstQueries{14, 17, 1};
// The settings queries that follow the first ones for every model but the V-8, in this order; the
// list ends with code 10, the status query.
const std::vector<int> kSettingsQueries{2, 15, 21, 20, 19, 22, 16, 33, 18, 23, 36, 42, 39, 43, 10};
// The V-8's list is the same up to code 23 and then the status query, without the four codes 36,
// 42, 39 and 43.
const std::vector<int> kSettingsQueriesV8{2, 15, 21, 20, 19, 22, 16, 33, 18, 23, 10};

// One product the simulator can play: the model the session must recognise it as, the device label
// the panel must show, and whether the feed, control-panel and mark buttons are visible for it.
struct ModelCase {
    const char* product;
    device::Model model;
    const char* label;
    bool feed, controlPanel, mark;
};

// Lets googletest print a failing parameter as its product name alone instead of as raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.product;
}

class EveryModel : public WithBoard, public ::testing::WithParamInterface<ModelCase> {};

}  // namespace

// Each model is checked in four steps: the order of the queries on arrival, the recognised model
// and its label, which buttons the panel shows and where, and the panel poll afterwards.
TEST_P(EveryModel, ArrivalIdentifiesLaysOutAndShowsThePanelThenPolls) {
    const ModelCase& c = GetParam();
    StartWithBoard(c.product);
    // The panel comes up once the queries are out; the answers that complete the picture (the
    // R-30U is told apart by its prohibition answer) are handled after.
    WaitUntilAnswersHandled();
    // The V-8 takes the shorter settings list and is never polled; every other model takes the
    // long list and the poll.
    const bool v8 = c.model == device::Model::V8;

    std::vector<int> expected = kFirstQueries;
    const std::vector<int>& rest = v8 ? kSettingsQueriesV8 : kSettingsQueries;
    expected.insert(expected.end(), rest.begin(), rest.end());
    // Codes after the expected prefix are dropped before comparing, since the poll or a status
    // query may already follow; the size is asserted first so that resize can only shorten, never
    // pad with zeros.
    std::vector<int> codes = HostCodes();
    ASSERT_GE(codes.size(), expected.size());
    codes.resize(expected.size());
    EXPECT_EQ(codes, expected);

    EXPECT_TRUE(Main().Session().Connected());
    EXPECT_EQ(Rec().CurrentModel(), c.model);
    EXPECT_EQ(Main().LabelDevice->text(), QString::fromUtf8(c.label));
    EXPECT_FALSE(Main().SpBtColorScan->isHidden());
    EXPECT_FALSE(Main().SpBtSetting->isHidden());
    EXPECT_EQ(!Main().SpBtFeed->isHidden(), c.feed);
    EXPECT_EQ(!Main().SpBtCtrlPanel->isHidden(), c.controlPanel);
    EXPECT_EQ(!Main().SpBtMark->isHidden(), c.mark);
    EXPECT_TRUE(Main().ButtonsOn());
    EXPECT_TRUE(Settings().PageVisible(Settings().TabSetting));
    EXPECT_EQ(Main().pos(), QPoint(1614, 54));

    // The panel poll: colour, density and prohibition every 500 ms, never for the V-8.
    const std::size_t from = board->RecordCount();
    // With polling off, no poll query may appear at all, so the flag itself is checked instead of
    // the record.
    if (v8) {
        EXPECT_FALSE(Main().Session().PanelPollActive());
    } else {
        // The first poll may already be on its way when the count is taken, so the record can
        // start inside a round; a whole round starts at its first colour query.
        ASSERT_TRUE(Eventually([&] { return HostCodes(from).size() >= 5; }));
        // Five codes suffice: a round is three queries, so if the count was taken mid-round the
        // next round starts within the first three codes, and one starting at index 2 ends at
        // index 4, the fifth code.
        const std::vector<int> polled = HostCodes(from);
        // For a record {15, 43, 14, 15, 43} the find stops at index 2 and compares {14, 15, 43}; a
        // record with no 14 among its first three fails the assertion below.
        const auto round = std::find(polled.begin(), polled.begin() + 3, 14);
        ASSERT_NE(round, polled.begin() + 3);
        EXPECT_EQ(std::vector<int>(round, round + 3), (std::vector<int>{14, 15, 43}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, EveryModel,
    ::testing::Values(ModelCase{"V-8", device::Model::V8, "Ideawall V-8", true, false, false},
                      ModelCase{"R-30L", device::Model::R30, "Lumaslate R-30L", false, true, false},
                      ModelCase{"R-30T", device::Model::R30, "Lumaslate R-30T", false, true, false},
                      ModelCase{"R-30U", device::Model::R30, "Lumaslate R-30U", false, true, false},
                      ModelCase{"R-35", device::Model::R35, "Lumaslate R-35", false, true, false},
                      ModelCase{"T-30L", device::Model::T30, "Snapslate T-30L", true, false, true},
                      ModelCase{"T-30T", device::Model::T30, "Snapslate T-30T", true, false, true}),
    [](const auto& info) {
        // Test names may not hold a hyphen, so "T-30L" becomes "T30L".
        std::string name = info.param.product;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

TEST_F(WithBoard, UnknownModelNameLeavesTheSessionUnconnectedAndThePanelHidden) {
    // A real R-30T with only its name changed, so everything but the name would pass.
    BoardModel model = *BoardModel::ForName("R-30T");
    model.name = "X-99";
    StartWithBoard(model, false);
    // Starts counting the board's departures into gone; the wait below needs exactly one.
    CountGone();
    ASSERT_TRUE(Eventually([&] { return gone == 1; }));
    // Only the first queries went out: the unknown name stops the session before any settings
    // query.
    EXPECT_EQ(HostCodes(), kFirstQueries);
    EXPECT_FALSE(Main().Session().Connected());
    EXPECT_FALSE(Main().isVisible());
    // The failure is silent: no message box was recorded.
    EXPECT_TRUE(dialogs.Record().empty());
}

TEST_F(WithBoard, FeedSendsEachFamilysKey) {
    StartWithBoard("V-8");
    QTest::mouseClick(Main().SpBtFeed, Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return LastKey() >= 0; }));
    // On the V-8 the feed button sends key 3; the T-30 below sends 6, or 0 while an operation
    // runs.
    EXPECT_EQ(LastKey(), 3);
}

TEST_F(WithBoard, FeedOnTheT30StopsAnOperationInProgress) {
    StartWithBoard("T-30T");
    QTest::mouseClick(Main().SpBtFeed, Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return LastKey() >= 0; }));
    EXPECT_EQ(LastKey(), 6);

    // The simulator is put into state 2 (printing), and a status query is sent at once so the
    // mirror sees the operation before the feed is pressed; without it the click would still send
    // key 6.
    board->SetState(2);  // printing
    Main().Session().Query(10, device::RetryKind::None);
    ASSERT_TRUE(Eventually([&] { return Rec().operationInProgress.load() == 1; }));
    QTest::mouseClick(Main().SpBtFeed, Qt::LeftButton);
    EXPECT_TRUE(Eventually([&] { return LastKey() == 0; }));
}

TEST_F(WithBoard, ColourChangedOnTheBoardReachesTheScanButton) {
    StartWithBoard("T-30L");
    board->SetSetting(protocol::Code::ColorMode, 1);
    ASSERT_TRUE(Eventually([&] { return Rec().colourMode.load() == 1; }));
    // The mirror changes before the button's tooltip does; pumping lets the queued update run
    // before the tooltip is checked.
    platform::PumpEvents();
    EXPECT_EQ(Main().SpBtColorScan->toolTip(), QStringLiteral("カラースキャン"));
    board->SetSetting(protocol::Code::ColorMode, 0);
    ASSERT_TRUE(Eventually([&] { return Rec().colourMode.load() == 0; }));
    platform::PumpEvents();
    EXPECT_EQ(Main().SpBtColorScan->toolTip(), QStringLiteral("モノクロスキャン"));
}

TEST_F(WithBoard, RemovalHidesThePanelQuietlyAndAReplugBringsItBack) {
    StartWithBoard("R-30T");
    // Unplugging with nothing running must end quietly: the panel hides, polling stops, the
    // settings page goes away, and no dialog is recorded.
    board->Unplug();
    ASSERT_TRUE(Eventually([&] { return !Main().isVisible(); }));
    EXPECT_FALSE(Main().Session().Connected());
    EXPECT_FALSE(Main().Session().PanelPollActive());
    EXPECT_FALSE(Settings().PageVisible(Settings().TabSetting));
    EXPECT_TRUE(dialogs.Record().empty());

    board->Replug();
    ASSERT_TRUE(Eventually([&] { return Main().isVisible(); }));
    EXPECT_TRUE(Main().Session().Connected());
    EXPECT_TRUE(dialogs.Record().empty());
}

TEST_F(WithBoard, RemovalDuringATransferShowsMsgDetatchErrAndKeepsAnOpenSettingsWindow) {
    StartWithBoard("R-35");
    Settings().show();
    // Marking a header/footer transfer as running is what turns the same removal into a reported
    // one: one message, the flag cleared, and the open settings window kept with its close button
    // usable.
    Rec().headerFooterTransferRunning = 1;
    CountGone();
    board->Unplug();
    ASSERT_TRUE(Eventually([&] { return gone == 1; }));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], QStringLiteral("通信が切断されました."));
    EXPECT_EQ(dialogs.Record()[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(Rec().headerFooterTransferRunning, 0);
    EXPECT_TRUE(Main().isVisible()) << "the settings window is open";
    EXPECT_FALSE(Settings().PageVisible(Settings().TabSetting));
    EXPECT_TRUE(Settings().btClose->isEnabled());
}

TEST_F(WithBoard, BadPacketShowsMsgCmdErrAndEndsTheConnection) {
    StartWithBoard("R-30L");
    CountGone();
    // A single packet with a bad checksum is enough: the session shows the command-error text,
    // disconnects and hides the panel, yet leaves the buttons on.
    board->InjectFault(deskmate::sim::Fault::BadChecksum, 1);
    ASSERT_TRUE(Eventually([&] { return gone == 1; }));
    EXPECT_EQ(Texts()[0], QStringLiteral("不正なコマンドを受信しました．"));
    EXPECT_FALSE(Main().Session().Connected());
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(Main().ButtonsOn());
}

TEST_F(WithBoard, SuspendAndResumeKeepTheSessionConnectedAndListening) {
    StartWithBoard("R-30T");
    // Suspend stops the poll but keeps the link; Resume starts the poll again.
    Main().Session().Suspend();
    EXPECT_TRUE(Main().Session().Connected());
    EXPECT_FALSE(Main().Session().PanelPollActive());
    Main().Session().Resume();
    EXPECT_TRUE(Main().Session().PanelPollActive());
    // Replies are heard again: a density change on the board reaches the mirror.
    board->SetSetting(protocol::Code::Density, 1);
    ASSERT_TRUE(Eventually([&] { return Rec().density.load() == 1; }));
    EXPECT_TRUE(Main().Session().Connected());
    EXPECT_TRUE(dialogs.Record().empty());
}

TEST_F(WithBoard, SecondStartShowsThePanelAndTheRemovalToolEndsTheProgram) {
    StartWithBoard("R-30T");
    // A fresh name for each run keeps test processes from meeting each other's channel.
    const QString name =
        QStringLiteral("deskmate-gui-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::SingleInstanceChannel channel(name);
    // The first claim on the name succeeds; routing then hands what later starts send to the main
    // window.
    ASSERT_EQ(channel.ClaimOrNotify(device::UM_SHOW_PANEL),
              platform::SingleInstanceChannel::Claim::First);
    main::RouteInstanceMessages(channel, Main());

    // Closing hides the panel and stops polling while the board stays connected.
    QTest::mouseClick(Main().SpBtClose, Qt::LeftButton);
    ASSERT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().Session().PanelPollActive());
    // A second claim finds the name taken, so it notifies the first with UM_SHOW_PANEL instead,
    // which brings the panel and its poll back.
    platform::SingleInstanceChannel second(name);
    EXPECT_EQ(second.ClaimOrNotify(device::UM_SHOW_PANEL),
              platform::SingleInstanceChannel::Claim::AlreadyRuns);
    ASSERT_TRUE(Eventually([&] { return Main().isVisible(); }));
    EXPECT_TRUE(Main().Session().PanelPollActive());

    // UM_RELEASE_DEVICE ends the program: an exit code is set, the closing flag is raised and the
    // board sees the link closed.
    ASSERT_TRUE(platform::SingleInstanceChannel::Send(name, device::UM_RELEASE_DEVICE));
    ASSERT_TRUE(Eventually([&] { return exitCode.has_value(); }));
    EXPECT_FALSE(Main().Session().Connected());
    EXPECT_TRUE(Rec().closing);
    EXPECT_TRUE(Eventually([&] { return !board->HostConnected(); })) << "the link is closed";
}

TEST_F(WithBoard, LentBoardIsOnlyTakenBackOnceTheBorrowerHasLetGo) {
    StartWithBoard("R-30T");
    // Lending closes the link and stops polling; the label then says another program is using the
    // board.
    device::PostAppEvent(&Main(), device::UM_LEND_BOARD);
    ASSERT_TRUE(Eventually([&] { return !board->HostConnected(); })) << "the link is closed";
    EXPECT_TRUE(Main().Session().Lent());
    EXPECT_FALSE(Main().Session().Connected());
    EXPECT_FALSE(Main().Session().PanelPollActive());
    EXPECT_FALSE(Main().ButtonsOn());
    EXPECT_EQ(Main().LabelDevice->text(), QStringLiteral("他のプログラムが使用中"));

    // The borrower has the board when the word comes back early (a second borrower that gave
    // up, say): the application waits for the board instead of taking it.
    deskmate::sim::test::SimClient borrower;
    // The borrower connects to the simulator's socket in the test's own folder while the
    // application has let the link go.
    ASSERT_TRUE(borrower.Connect((Dir() + QStringLiteral("/board.sock")).toStdString()));
    const std::size_t before = board->RecordCount();
    // Word of the return arrives while the borrower still holds the board.
    device::PostAppEvent(&Main(), device::UM_BOARD_RETURNED);
    const std::vector<std::uint8_t> status = protocol::BuildPacket(protocol::Code::Status);
    // Three status exchanges with events pumped between them; if the application had taken the
    // link back, one of them would fail or a code of its own would appear in the record.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(borrower.Ask(status)) << "the borrower's conversation was cut";
        platform::PumpEvents();
    }
    // Only the borrower's three status codes were recorded, so the application sent nothing while
    // it waited.
    EXPECT_EQ(HostCodes(before), (std::vector<int>{10, 10, 10}));

    // Once the borrower lets go, the application reconnects on its own, leaves the lent state and
    // shows its model again.
    borrower.Close();
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    EXPECT_FALSE(Main().Session().Lent());
    WaitUntilAnswersHandled();
    EXPECT_EQ(Main().LabelDevice->text(), QStringLiteral("Lumaslate R-30T"));
    EXPECT_TRUE(Main().ButtonsOn());
    EXPECT_TRUE(dialogs.Record().empty());
}

// For each state, a lend request must neither lend nor start a grace period, and the board must be
// connected again once the state ends.
TEST_F(WithBoard, NothingIsLentWhileABlockGoesOutOrTheApplicationScans) {
    // Each case puts the application into the state (true) and takes it out again (false).
    const std::pair<const char*, std::function<void(bool)>> cases[] = {
        {"header/footer block", [this](bool on) { Rec().headerFooterTransferRunning = on; }},
        {"firmware", [this](bool on) { Rec().firmwareTransferRunning = on; }},
        // The scan releases the link for the data source inside the application.
        {"own scan",
         [this](bool on) {
             if (on) {
                 // The scan lets the link go exactly as here; OpenLink returns 0 on success.
                 Main().Session().CloseLink();
             } else {
                 ASSERT_EQ(Main().Session().OpenLink(), 0);
             }
         }},
    };
    StartWithBoard("R-30T");
    for (const auto& [name, state] : cases) {
        SCOPED_TRACE(name);
        state(true);
        // The lend event is dispatched directly, so its result can be checked on the next line
        // without running the event loop.
        device::AppEvent lend(device::UM_LEND_BOARD);
        Main().Session().Dispatch(&lend);
        EXPECT_FALSE(Main().Session().Lent());
        EXPECT_FALSE(Main().Session().LendGraceActive());
        state(false);
        ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
        EXPECT_TRUE(board->HostConnected());
    }
}

TEST_F(WithBoard, SettingsButtonRefreshesTheSettingsThenOpensTheWindow) {
    StartWithBoard("R-30T");
    // With the poll stopped, no colour, density or prohibition queries mix with the settings
    // window's queries.
    Main().Session().StopPanelPoll();  // keep the poll's queries out of the way
    const std::size_t from = board->RecordCount();
    // The window is modal: close it once it is up.
    bool wasShown = false;
    // The click does not return while the modal window is open, so this timer, firing every 20 ms
    // inside the window's loop, closes it as soon as it is visible.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &Settings(), [&] {
        if (!Settings().isVisible()) return;
        wasShown = true;
        Settings().btCloseClick();
    });
    closer.start(20);
    QTest::mouseClick(Main().SpBtSetting, Qt::LeftButton);
    closer.stop();
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(Settings().isVisible());
    // A status query of the start-up or the poll may still be on its way: only the settings'
    // queries count here.
    auto settingsAsked = [&] {
        std::vector<int> codes = HostCodes(from);
        // Status queries (code 10) are removed, since one from start-up may still arrive after the
        // count was taken.
        std::erase(codes, 10);
        return codes;
    };
    // The settings button's refresh asks these eight codes first, in this order.
    ASSERT_TRUE(Eventually([&] { return settingsAsked().size() >= 8; }));
    const std::vector<int> asked = settingsAsked();
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 8),
              (std::vector<int>{36, 42, 39, 20, 22, 16, 18, 23}));
}

TEST_F(WithBoard, BoardInUpdateModeOpensTheFirmwarePage) {
    BoardModel model = *BoardModel::ForName("R-30L");
    // The board is unplugged, put into update mode and plugged back in, so the arrival the
    // application handles is one in update mode; the firmware page opens with the header and
    // security pages hidden while the panel stays hidden.
    StartWithBoard(model, false);
    board->Unplug();
    board->SetUpdateMode(true);
    board->Replug();
    ASSERT_TRUE(Eventually([&] { return Settings().isVisible(); }));
    EXPECT_EQ(Settings().ActivePage(), Settings().TabFirmUpdate);
    EXPECT_FALSE(Settings().PageVisible(Settings().TabHeaderEdit));
    EXPECT_FALSE(Settings().PageVisible(Settings().TabSecurity));
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(Main().PopList2->isEnabled());
    EXPECT_FALSE(Main().PopList1->isEnabled());
}

TEST_F(WithBoard, BoardClockReachesThePickersAndTheClockCarriesIntoTheNextDay) {
    StartWithBoard("T-30L");
    // A year after 2000 shows the pickers were filled from the board's clock and not left at
    // defaults.
    ASSERT_GT(Rec().year.load(), 2000);
    EXPECT_EQ(Settings().DateTimePicker1->date(), QDate(Rec().year, Rec().month, Rec().day));
    EXPECT_EQ(Settings().DateTimePicker2->time(), QTime(Rec().hour, Rec().minute, 0));
    // 2024 is a leap year, so 29 February exists; one tick from 23:59:59 wraps the time to
    // midnight and carries the date into 1 March.
    Settings().SetBoardDateTime(2024, 2, 29, 23, 59);
    Settings().DateTimePicker2->setTime(QTime(23, 59, 59));
    emit Main().Session().SettingsReports().ClockTick();  // one second of the session's clock
    EXPECT_EQ(Settings().DateTimePicker2->time(), QTime(0, 0, 0));
    EXPECT_EQ(Settings().DateTimePicker1->date(), QDate(2024, 3, 1));
}

TEST_F(WithBoard, T30PanelShowsTheMarkersAndTheMarkButtonTogglesThem) {
    StartWithBoard("T-30T");
    // A T-30 keeps the panel topmost and the screen keeper running, and shows the markers in white
    // at arrival.
    EXPECT_TRUE(Main().Topmost());
    EXPECT_TRUE(Main().Session().ScreenKeeperActive());
    EXPECT_TRUE(Windows().Markers().Shown());
    EXPECT_EQ(Windows().Markers().Colour(), QColor(Qt::white));
    QTest::mouseClick(Main().SpBtMark, Qt::LeftButton);
    EXPECT_FALSE(Windows().Markers().Shown());
    // The colour index is set while the markers are hidden; showing them again takes the new
    // colour.
    Main().SetMarkerColourIndex(3);
    QTest::mouseClick(Main().SpBtMark, Qt::LeftButton);
    EXPECT_TRUE(Windows().Markers().Shown());
    EXPECT_EQ(Windows().Markers().Colour(), QColor(0, 0, 0xFF));
    // The board going away switches them off.
    CountGone();
    board->Unplug();
    ASSERT_TRUE(Eventually([&] { return gone == 1; }));
    EXPECT_FALSE(Windows().Markers().Shown());
    EXPECT_FALSE(Main().Topmost());
}

TEST_F(WithBoard, DisplayChangeShowsThePanelAgainWithItsMarkers) {
    StartWithBoard("T-30L");
    ASSERT_TRUE(Windows().Markers().Shown());
    // A new display mode of 1280 x 1024 at 24 bits must leave the panel shown, its markers on and
    // the session connected.
    Main().DisplayChanged({1280, 1024}, 24);
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Windows().Markers().Shown());
    EXPECT_TRUE(Main().Session().Connected());
}
