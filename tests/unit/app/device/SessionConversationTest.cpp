// The session's conversations: the queries after an arrival, identification, write failures,
// removal, suspend and resume.
#include <algorithm>

#include "SessionFixture.h"

using namespace fixture;
using namespace deskmate::device;

namespace {

class Conversation : public SessionTest {
  protected:
    // Plays the arrival and the model's answer; returns the codes sent after the first three.
    std::vector<int> Identify(const char* model) {
        Attach();
        EXPECT_EQ(transport.Codes(), (std::vector<int>{14, 17, 1}));
        transport.written.clear();
        ReplyModel(model);
        Pump();
        return transport.Codes();
    }
    int Shown(const QString& text) const {
        return static_cast<int>(std::count_if(dialogs.Record().begin(), dialogs.Record().end(),
                                              [&](const auto& s) { return s.text == text; }));
    }
};

const std::vector<int> kFullOrder{2, 15, 21, 20, 19, 22, 16, 33, 18, 23, 36, 42, 39, 43, 10};

}  // namespace

TEST_F(Conversation, ArrivalQueriesInOrderAndShowsThePanel) {
    EXPECT_EQ(Identify("R-30T"), kFullOrder);
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(window.layout, Model::R30);
    EXPECT_EQ(window.deviceLabel, QStringLiteral("Lumaslate R-30T"));
    EXPECT_EQ(window.panelShown, 1);
    EXPECT_TRUE(session.PanelPollActive());
    EXPECT_EQ(window.panelButtons, (std::vector<bool>{false, true}));
}

TEST_F(Conversation, TheV8IsNotAskedTheLaterSettingsNorPolled) {
    EXPECT_EQ(Identify("V-8"), (std::vector<int>{2, 15, 21, 20, 19, 22, 16, 33, 18, 23, 10}));
    EXPECT_TRUE(Rec().isV8);
    EXPECT_FALSE(session.PanelPollActive());
}

TEST_F(Conversation, ServiceModeAddsTheCertificationQuery) {
    SessionTexts texts = Texts();
    texts.serviceMode = true;
    DeviceSession serviceSession(deskmate::testing::ScriptedTransport::Api(), texts, &window,
                                 waiter);
    window.Follow(serviceSession);
    ShowNotices(serviceSession, dialogs);
    serviceSession.SetIntervals(kShortIntervals);
    ASSERT_EQ(serviceSession.OpenLink(), 0);
    transport.attach();
    Pump();
    transport.written.clear();
    ReplyModel("T-30L");
    Pump();
    EXPECT_EQ(transport.Codes(),
              (std::vector<int>{2, 15, 21, 20, 19, 22, 16, 33, 18, 35, 23, 36, 42, 39, 43, 10}));
    window.session = &session;
}

TEST_F(Conversation, UnknownModelIsTreatedAsRemoved) {
    EXPECT_EQ(Identify("X-99"), std::vector<int>{});
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(window.panelShown, 0);
    EXPECT_EQ(window.hiddenToTray, 1);
    EXPECT_EQ(Rec().CurrentModel(), Model::None);
}

TEST_F(Conversation, AFailedSettingsQueryArmsTheRetryOnceThenShowsMsgWriteErr) {
    Attach();
    transport.written.clear();
    transport.writeResults = {0, 0, 1};  // 2, 15 written; 21 fails
    ReplyModel("R-30L");
    Pump();
    EXPECT_EQ(transport.Codes(), (std::vector<int>{2, 15, 21}));
    EXPECT_TRUE(session.IdentificationRetryActive());
    EXPECT_TRUE(session.Connected()) << "the retry keeps the session";
    EXPECT_EQ(window.panelShown, 0);

    // The retry asks the first queries again; its failure with the board still there is final.
    transport.written.clear();
    transport.writeResults = {1};
    ASSERT_TRUE(Eventually([&] { return !transport.written.empty(); }));
    Pump();
    EXPECT_EQ(transport.Codes(), (std::vector<int>{14}));
    EXPECT_EQ(Shown(QStringLiteral("MsgWriteErr")), 1);
    EXPECT_EQ(dialogs.Record().back().caption, QStringLiteral("確認"));
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.IdentificationRetryActive());
}

TEST_F(Conversation, AWriteFailureDuringARemovalShowsNoMessage) {
    Identify("R-30T");
    transport.writeResults = {1};
    transport.detach();  // the removal is under way when the write fails
    const Bytes key = protocol::BuildPacket(protocol::Code::Key, {6});
    EXPECT_FALSE(session.Send(key, RetryKind::None));
    EXPECT_TRUE(dialogs.Record().empty());
    EXPECT_FALSE(session.Connected());
}

TEST_F(Conversation, RemovalShowsMsgDetatchErrOnlyWhileATransferRuns) {
    Identify("R-30T");
    transport.detach();
    Pump();
    EXPECT_TRUE(dialogs.Record().empty());
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.PanelPollActive());
    EXPECT_EQ(window.hiddenToTray, 1);

    transport.written.clear();
    Identify("R-30T");
    Rec().headerFooterTransferRunning = 1;
    transport.detach();
    Pump();
    EXPECT_EQ(Shown(QStringLiteral("通信が切断されました.")), 1);
    EXPECT_EQ(Rec().headerFooterTransferRunning, 0);
    EXPECT_EQ(transport.closeListens, 1) << "the ended listener is joined before listening anew";
}

TEST_F(Conversation, ListenFailureOnArrivalShowsMsgUsbOpenErr) {
    transport.listenResult = 1;
    Attach();
    EXPECT_EQ(Shown(QStringLiteral("USBをオープンできません！")), 1);
    EXPECT_FALSE(session.Connected());
    EXPECT_TRUE(transport.written.empty());
}

TEST_F(Conversation, SuspendAndResumeKeepTheSessionAndListenAgain) {
    Identify("T-30T");
    session.StartScreenKeeper();
    session.Suspend();
    EXPECT_EQ(transport.closeListens, 1);
    EXPECT_FALSE(session.PanelPollActive());
    EXPECT_FALSE(session.ScreenKeeperActive());
    EXPECT_TRUE(session.Connected());
    session.Resume();
    EXPECT_EQ(transport.listens, 2);
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.PanelPollActive());
    EXPECT_TRUE(session.ScreenKeeperActive());
}

TEST_F(Conversation, PanelPollAsksColourDensityAndProhibition) {
    Identify("R-35");
    transport.written.clear();
    ASSERT_TRUE(Eventually([&] { return transport.written.size() >= 3; }));
    const std::vector<int> codes = transport.Codes();
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3), (std::vector<int>{14, 15, 43}));
}

TEST_F(Conversation, ColourProhibitionTwoMakesTheR30AnR30U) {
    Identify("R-30T");
    Reply(43, {2});
    Pump();
    EXPECT_FALSE(Rec().colourCapable);
    EXPECT_EQ(Rec().colourMode, 0);
    EXPECT_EQ(window.deviceLabel, QStringLiteral("Lumaslate R-30U"));
}

// The panel shows as soon as the settings queries are out, usually before the board has
// answered the prohibition query: the mirror's start value (1) is no answer and must not turn a
// board in colour to monochrome.
TEST_F(Conversation, ThePanelFollowsOnlyAProhibitionTheBoardReported) {
    std::vector<int> followed;
    QObject::connect(&session.Panel(), &PanelSignals::ColourProhibition, &window,
                     [&](int value) { followed.push_back(value); });
    for (int arrival = 0; arrival < 2; ++arrival) {
        Identify("R-30T");
        Reply(14, {1});  // the board is in colour
        followed.clear();
        session.FollowColourProhibition();
        Pump();
        EXPECT_TRUE(followed.empty()) << "arrival " << arrival;
        EXPECT_EQ(Rec().colourMode, 1) << "arrival " << arrival;

        // The first answer counts even when it equals the start value.
        Reply(43, {1});
        Pump();
        EXPECT_EQ(followed, std::vector<int>{1});
        EXPECT_EQ(Rec().colourMode, 0);

        // Shown again later: the controls follow what the board said last, read when the show's
        // event is handled (a reply that lands after the show is not undone).
        session.FollowColourProhibition();
        Reply(43, {0});
        Pump();
        EXPECT_EQ(followed, (std::vector<int>{1, 0, 0}));
        transport.detach();
        Pump();
        transport.written.clear();
    }
}

TEST_F(Conversation, ReleaseMessageClosesTheLinkAndTheWindow) {
    Identify("R-30T");
    QCoreApplication::postEvent(&window, new AppEvent(UM_RELEASE_DEVICE));
    Pump();
    EXPECT_FALSE(session.Connected());
    EXPECT_TRUE(Rec().closing);
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(transport.closeListens, 1);
}

// Tovel serves the GUI thread's events between the chunks of a long write; a panel poll that
// fires there must not splice its query into the middle of the long packet.
TEST_F(SessionTest, AQueryFromATimerMidWriteFollowsTheLongPacket) {
    Attach();
    ASSERT_TRUE(session.Connected());
    transport.written.clear();
    transport.stream.clear();
    const Bytes block =
        protocol::BuildPacket(protocol::ToByte(protocol::Code::DataBlock), Bytes(4096, 0x11));
    const Bytes poll = protocol::BuildPacket(protocol::Code::ColorMode);
    bool fired = false;
    transport.betweenChunks = [&] {
        if (!fired) {
            fired = true;
            EXPECT_TRUE(session.Query(protocol::ToByte(protocol::Code::ColorMode),
                                      device::RetryKind::None));
        }
    };
    EXPECT_TRUE(session.Send(block, device::RetryKind::None));
    Bytes expected = block;
    expected.insert(expected.end(), poll.begin(), poll.end());
    EXPECT_EQ(transport.stream, expected);
}
