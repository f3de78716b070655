// The control panels driving a simulated board through the real transport library: the keys
// each button sends, the busy rules, the lamps following the board's replies, the top row for
// monochrome boards, the R-35 page display, and the panel closing when the board goes away.
#include <stdlib.h>

#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <thread>

#include "BoardSentinel.h"
#include "GuiFixture.h"
#include "TempDir.h"
#include "client/TovelTransport.h"
#include "panels/PictureBox.h"
#include "protocol/BoardStates.h"
#include "protocol/Packet.h"
#include "sim/BoardSimulator.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::panels::ControlPanelForm;
using deskmate::panels::TFormCtrlR30;
using deskmate::panels::TFormCtrlR35;
using deskmate::protocol::Code;
using deskmate::sim::BoardSimulator;
using deskmate::sim::Direction;

namespace {

// Calls `onShow` whenever `widget` is shown.
class ShowWatch : public QObject {
  public:
    ShowWatch(QWidget& widget, std::function<void()> onShow)
        : m_widget(widget), m_onShow(std::move(onShow)) {
        m_widget.installEventFilter(this);
    }
    ~ShowWatch() override { m_widget.removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_widget && event->type() == QEvent::Show) m_onShow();
        return false;
    }

  private:
    QWidget& m_widget;
    std::function<void()> m_onShow;
};

class PanelsWithBoard : public AppTest {
  protected:
    // Plugs in a simulated board of `model` (with the colour prohibition it powers on with, when
    // given) and starts the application until the board is identified and the panel shown.
    void Connect(const char* model, int prohibition = -1) {
        auto boardModel = sim::BoardModel::ForName(model);
        ASSERT_TRUE(boardModel.has_value()) << model;
        if (prohibition >= 0) boardModel->colorProhibition = static_cast<std::uint8_t>(prohibition);
        board = std::make_unique<BoardSimulator>(*boardModel);
        sim::BoardTimings timings = sim::BoardTimings::Uniform(150ms);
        timings.pageSettle = 100ms;
        board->SetTimings(timings);
        const std::string socket = (dir / "board.sock").string();
        std::string error;
        ASSERT_TRUE(board->Start(socket, &error)) << error;
        setenv("TOVEL_SIMULATOR", socket.c_str(), 1);
        Start(client::TovelTransport());
        ASSERT_TRUE(Eventually([&] {
            return Main().Session().Connected() && Main().isVisible() &&
                   Main().Session().PanelPollActive();
        })) << "the board was not identified";
    }
    void TearDown() override {
        AppTest::TearDown();
        board.reset();
    }

    TFormCtrlR30& R30() { return Windows().R30Panel(); }
    TFormCtrlR35& R35() { return Windows().R35Panel(); }

    // Key numbers the board received from record `from` on.
    std::vector<int> Keys(std::size_t from) const {
        std::vector<int> keys;
        for (const sim::PacketRecord& r : board->Records()) {
            if (r.index >= from && r.direction == Direction::HostToBoard &&
                r.code == deskmate::protocol::ToByte(Code::Key) && r.bytes.size() > 6) {
                keys.push_back(r.bytes[6]);
            }
        }
        return keys;
    }
    std::vector<int> WaitKeys(std::size_t from, std::size_t count) {
        Eventually([&] { return Keys(from).size() >= count; });
        return Keys(from);
    }
    // Everything the host sent before this call has reached the board and been answered.
    void HostBarrier() {
        ASSERT_TRUE(deskmate::testing::AwaitSentinel(*board, [&] {
            Main().Session().Query(deskmate::protocol::ToByte(Code::Versions),
                                   device::RetryKind::None);
        }));
    }
    // The board reports state 0 and the session has heard it (the busy flag alone does not
    // tell: an earlier busy report may have left it set while this answer is still on its way).
    void MakeBusy() {
        board->SetState(deskmate::protocol::kStateBusy);
        WaitUntilAnswersHandled();
        ASSERT_EQ(Rec().busy.load(), 1);
    }

    deskmate::testing::TempDir dir;
    std::unique_ptr<BoardSimulator> board;
};

struct KeyCase {
    const char* button;
    int key;
};

struct FamilyKeys {
    const char* name;
    const char* model;
    std::vector<KeyCase> keys;
};

void PrintTo(const FamilyKeys& family, std::ostream* out) {
    *out << family.model;
}

class EveryButton : public PanelsWithBoard, public ::testing::WithParamInterface<FamilyKeys> {};

}  // namespace

TEST_P(EveryButton, SendsItsKey) {
    const FamilyKeys& family = GetParam();
    Connect(family.model);
    ControlPanelForm& panel =
        Rec().isR35 ? static_cast<ControlPanelForm&>(R35()) : static_cast<ControlPanelForm&>(R30());
    panel.show();
    for (const KeyCase& c : family.keys) {
        auto* button = panel.findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        const std::size_t from = board->RecordCount();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(WaitKeys(from, 1), std::vector<int>{c.key}) << c.button;
    }
    EXPECT_TRUE(dialogs.Record().empty());
    // Colour and density asked for the new values: the lamps show what the board holds now.
    EXPECT_TRUE(Eventually([&] {
        return panel.ColourIndicatorValue() == board->Setting(Code::ColorMode) &&
               panel.DensityIndicatorValue() == board->Setting(Code::Density);
    }));
    EXPECT_EQ(board->Setting(Code::Density), 1) << "density went to dark";
}

INSTANTIATE_TEST_SUITE_P(Families, EveryButton,
                         ::testing::Values(FamilyKeys{"R30",
                                                      "R-30T",
                                                      {{"SpBtPrintR30", 8},
                                                       {"SpBtColorR30", 4},
                                                       {"SpBtDensityR30", 3},
                                                       {"SpBtFeedR30", 6}}},
                                           FamilyKeys{"R35",
                                                      "R-35",
                                                      {{"SpBtPrintR35", 8},
                                                       {"SpBtColorR35", 2},
                                                       {"SpBtDensityR35", 1},
                                                       {"SpBtStopR35", 0},
                                                       {"SpBtPagePrevR35", 5},
                                                       {"SpBtPageNextR35", 6},
                                                       {"SpBtScreenR35", 4}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelsWithBoard, PrintOnABusyBoardStopsItFirstAndWaitsAtMostHalfASecond) {
    Connect("R-30T");
    R30().show();

    // The board stays busy: the print key follows the stop key once the wait has run out.
    MakeBusy();
    std::size_t from = board->RecordCount();
    QTest::mouseClick(R30().SpBtPrintR30, Qt::LeftButton);
    ASSERT_EQ(WaitKeys(from, 2), (std::vector<int>{0, 8}));
    std::vector<sim::PacketRecord> keys;
    for (const sim::PacketRecord& r : board->Records()) {
        if (r.index >= from && r.code == deskmate::protocol::ToByte(Code::Key) &&
            r.direction == Direction::HostToBoard) {
            keys.push_back(r);
        }
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_GE(keys[1].time - keys[0].time, 300ms) << "the busy wait was not waited";

    // The board reports ready while the panel waits: the print key follows.
    MakeBusy();
    from = board->RecordCount();
    std::thread listener([&] {
        // What the listening thread does with the board's next status reply.
        if (board->WaitForPacket(Direction::HostToBoard, Code::Key, 5s, from)) {
            const auto ready = deskmate::protocol::BuildPacket(Code::Status, {1, 0, 0, 0, 0, 0});
            Main().Session().OnPacket(ready);
        }
    });
    QTest::mouseClick(R30().SpBtPrintR30, Qt::LeftButton);
    listener.join();
    EXPECT_EQ(WaitKeys(from, 2), (std::vector<int>{0, 8}));
    EXPECT_EQ(Rec().busy.load(), 0);
}

TEST_F(PanelsWithBoard, StopOnABusyR35SendsNothing) {
    Connect("R-35");
    R35().show();
    MakeBusy();
    const std::size_t from = board->RecordCount();
    QTest::mouseClick(R35().SpBtStopR35, Qt::LeftButton);
    HostBarrier();
    EXPECT_TRUE(Keys(from).empty());
    EXPECT_TRUE(dialogs.Record().empty());
}

TEST_F(PanelsWithBoard, ColourIgnoresASecondClickAndItsLampFollowsTheBoard) {
    Connect("R-30T");
    R30().show();
    ASSERT_EQ(R30().ColourIndicatorValue(), 1) << "the board starts in colour";
    bool attachedDuringSequence = true;
    // A second click while the first one's sequence still runs (it keeps the window alive).
    QTimer::singleShot(40, &R30(), [&] {
        attachedDuringSequence = R30().ColourClickAttached();
        QTest::mouseClick(R30().SpBtColorR30, Qt::LeftButton);
    });
    const std::size_t from = board->RecordCount();
    QTest::mouseClick(R30().SpBtColorR30, Qt::LeftButton);
    EXPECT_FALSE(attachedDuringSequence);
    EXPECT_TRUE(R30().ColourClickAttached());
    HostBarrier();
    EXPECT_EQ(Keys(from), std::vector<int>{4});
    EXPECT_EQ(board->Setting(Code::ColorMode), 0);
    EXPECT_TRUE(Eventually([&] { return R30().ColourIndicatorValue() == 0; }));
    EXPECT_EQ(Main().SpBtColorScan->toolTip(), QStringLiteral("モノクロスキャン"));

    // The lamp follows the board, whoever changed its colour mode.
    board->SetSetting(Code::ColorMode, 1);
    ASSERT_TRUE(Eventually([&] { return R30().ColourIndicatorValue() == 1; }))
        << "the panel poll brought the board's colour mode";
}

TEST_F(PanelsWithBoard, ColourProhibitedByTheBoardGreysTheButtonAndIgnoresIt) {
    Connect("R-30T");
    R30().show();
    board->SetSetting(Code::ColorProhibition, 1);
    ASSERT_TRUE(Eventually([&] { return R30().ColourGlyphIndex() == 0; }));
    EXPECT_EQ(R30().ColourIndicatorValue(), 0);
    EXPECT_TRUE(R30().SpBtColorR30->isVisible()) << "prohibited, not monochrome";
    std::size_t from = board->RecordCount();
    QTest::mouseClick(R30().SpBtColorR30, Qt::LeftButton);
    HostBarrier();
    EXPECT_TRUE(Keys(from).empty());

    board->SetSetting(Code::ColorProhibition, 0);
    ASSERT_TRUE(Eventually([&] { return R30().ColourGlyphIndex() == 1; }));
    from = board->RecordCount();
    QTest::mouseClick(R30().SpBtColorR30, Qt::LeftButton);
    EXPECT_EQ(WaitKeys(from, 1), std::vector<int>{4});
}

namespace {

struct RowCase {
    const char* model;
    int prohibition;  // at power-on; -1 the model's own
    bool colour;
    std::vector<int> lefts;  // print, [colour,] density, feed or stop
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.model << (c.colour ? " colour" : " monochrome");
}

class TopRow : public PanelsWithBoard, public ::testing::WithParamInterface<RowCase> {};

}  // namespace

TEST_P(TopRow, FollowsTheBoardsColourCapability) {
    const RowCase& c = GetParam();
    Connect(c.model, c.prohibition);
    ASSERT_TRUE(Eventually([&] { return Rec().colourCapable == c.colour; }));
    ControlPanelForm& panel =
        Rec().isR35 ? static_cast<ControlPanelForm&>(R35()) : static_cast<ControlPanelForm&>(R30());
    const char* suffix = Rec().isR35 ? "R35" : "R30";
    auto child = [&](const char* name) {
        return panel.findChild<QWidget*>(QString::fromLatin1(name) + QString::fromLatin1(suffix));
    };
    panel.show();
    std::vector<QWidget*> row{child("SpBtPrint")};
    if (c.colour) row.push_back(child("SpBtColor"));
    row.push_back(child("SpBtDensity"));
    row.push_back(child(Rec().isR35 ? "SpBtStop" : "SpBtFeed"));
    std::vector<int> lefts;
    for (QWidget* button : row) lefts.push_back(button->x());
    EXPECT_EQ(lefts, c.lefts);
    EXPECT_EQ(child("SpBtColor")->isVisible(), c.colour);
    EXPECT_EQ(child("ImColorLED")->isVisible(), c.colour);
    EXPECT_EQ(child("LabelColor")->isVisible(), c.colour);

    // Lamps and labels hang off their buttons; print and feed/stop labels are centred under them.
    QWidget* density = child("SpBtDensity");
    QWidget* densityLed = child("ImDensLED");
    EXPECT_EQ(densityLed->x(), density->x() + 1);
    EXPECT_EQ(child("LabelDensity")->x(), densityLed->x() + 17);
    if (c.colour) {
        EXPECT_EQ(child("ImColorLED")->x(), child("SpBtColor")->x() - 5);
        EXPECT_EQ(child("LabelColor")->x(), child("ImColorLED")->x() + 17);
    }
    QWidget* printLabel = child("LabelPrint");
    EXPECT_EQ(printLabel->x(), row[0]->x() + (40 - printLabel->width()) / 2);
    // The device label is the main panel's.
    EXPECT_EQ(child("LabelDevice")->property("text").toString(), Main().LabelDevice->text());
    EXPECT_FALSE(Main().LabelDevice->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Boards, TopRow,
                         ::testing::Values(RowCase{"R-30T", -1, true, {14, 68, 122, 176}},
                                           RowCase{"R-30U", -1, false, {28, 96, 164}},
                                           RowCase{"R-35", 0, true, {14, 68, 122, 176}},
                                           RowCase{"R-35", 2, false, {28, 96, 164}}),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + (info.param.colour ? "Colour" : "Monochrome");
                         });

TEST_F(PanelsWithBoard, R35PageMovesShowThePageAndBlinkTheDestination) {
    Connect("R-35");
    // Moves long enough to be seen on a loaded machine.
    sim::BoardTimings timings = sim::BoardTimings::Uniform(150ms);
    timings.pageMove = 400ms;
    timings.pageSettle = 200ms;
    board->SetTimings(timings);
    board->SetPage(3);
    Main().Session().Query(deskmate::protocol::ToByte(Code::Status), device::RetryKind::None);
    R35().show();
    // Showing asks for the page status; the display follows once that has run.
    ASSERT_TRUE(Eventually([&] { return R35().PageShown() == 3; }));

    struct Move {
        QToolButton* button;
        int destination;
        int markLeft;
    };
    const Move moves[] = {{R35().SpBtPagePrevR35, 2, 49},
                          {R35().SpBtScreenR35, 5, 192},
                          {R35().SpBtPageNextR35, 1, 27}};
    for (const Move& move : moves) {
        // Watch the mark while the sheet moves (the blink keeps the window alive). Every showing
        // of the mark is caught as it happens (a short blink can start and end between two
        // samples).
        std::set<int> markSeenAt;
        ShowWatch markWatch(*R35().imBlinkLED, [&] { markSeenAt.insert(R35().imBlinkLED->x()); });
        QTest::mouseClick(move.button, Qt::LeftButton);
        // The display ends on the destination once the board stands still there.
        EXPECT_TRUE(Eventually([&] {
            return R35().PageShown() == move.destination && !Rec().pageMoving &&
                   board->State() == deskmate::protocol::kStateStandby;
        })) << "page "
            << move.destination;
        EXPECT_EQ(markSeenAt, std::set<int>{move.markLeft}) << "page " << move.destination;
        EXPECT_FALSE(R35().imBlinkLED->isVisible());
        EXPECT_EQ(Rec().currentPage.load(), move.destination);
    }
    EXPECT_EQ(board->Page(), 1);
}

// A standby report handled inside the panel's show (the start-up's status answer often comes
// in then) shows its page at once; the look at the page once it has settled comes later and
// does not hold the show.
TEST_F(PanelsWithBoard, R35StandbyReportDoesNotHoldThePanelsShowForTheSettling) {
    Connect("R-35");
    WaitUntilAnswersHandled();
    ASSERT_TRUE(Eventually([&] { return !Main().Session().PageSettling(); }));
    Main().hide();
    const std::size_t from = board->RecordCount();
    // Standby on page 2 with page 3 as the destination, as the listening thread hands it over.
    Main().Session().OnPacket(
        deskmate::protocol::BuildPacket(Code::Status, {1, 0, 0, 0, 0, 0, 2, 0, 3}));
    Main().ShowPanelIdentified();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(R35().PageShown(), 2);
    EXPECT_TRUE(Main().Session().PageSettling()) << "the show waited for the page to settle";
    // Settled with the page still short of its destination: the status is asked again.
    EXPECT_TRUE(Eventually([&] { return !Main().Session().PageSettling(); }));
    EXPECT_TRUE(board->WaitForPacket(Direction::HostToBoard, Code::Status, 5s, from));
}

TEST_F(PanelsWithBoard, R35PageOfSevenFromTheBoardShowsPictureOne) {
    Connect("R-35");
    board->SetPage(3);
    R35().show();
    // The board's page is shown, and no answer that could name it again is still on its way.
    WaitUntilAnswersHandled();
    ASSERT_EQ(R35().PageShown(), 3);
    // A status reply naming page 7, as the listening thread hands it over.
    Main().Session().OnPacket(
        deskmate::protocol::BuildPacket(Code::Status, {14, 0, 0, 0, 0, 0, 7, 0, 7}));
    EXPECT_TRUE(Eventually([&] { return R35().PageShown() != 3; }));
    EXPECT_EQ(R35().PageShown(), 1);
    EXPECT_EQ(Rec().currentPage.load(), 7);
}

TEST_F(PanelsWithBoard, ControlPanelButtonShowsTheModelsPanelUntilClosedOrTheBoardGoes) {
    Connect("R-35");
    // The close button ends the modal panel.
    bool shownModally = false;
    QTimer::singleShot(0, &Main(), [&] {
        shownModally = R35().isVisible() && R35().isModal() && !R30().isVisible();
        QTest::mouseClick(R35().SpBtCloseR35, Qt::LeftButton);
    });
    QTest::mouseClick(Main().SpBtCtrlPanel, Qt::LeftButton);
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(R35().isVisible());
    EXPECT_EQ(R35().LabelDeviceR35->text(), QStringLiteral("Lumaslate R-35"));

    // Pulling the cable closes it, and the main panel goes to the tray.
    bool closedByBoard = true;
    QTimer::singleShot(0, &Main(), [&] { board->Unplug(); });
    // Only a guard against a panel left open for ever.
    QTimer::singleShot(deskmate::testing::kHangGuard, &R35(), [&] {
        closedByBoard = false;
        R35().reject();
    });
    QTest::mouseClick(Main().SpBtCtrlPanel, Qt::LeftButton);
    EXPECT_TRUE(closedByBoard);
    EXPECT_FALSE(R35().isVisible());
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().Session().Connected());
}
