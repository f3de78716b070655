// The packet handler: what each reply does to the record and which messages it posts.
#include <algorithm>

#include "SessionFixture.h"

using namespace fixture;
using namespace deskmate::device;

namespace {

class PacketHandler : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        Attach();
        window.events.clear();
        window.wParams.clear();
    }
    int Count(int type) const {
        return static_cast<int>(std::count(window.events.begin(), window.events.end(), type));
    }
};

}  // namespace

TEST_F(PacketHandler, ColourReplyPostsOnlyWhenItChangesTheMirror) {
    Reply(14, {1});  // the mirror starts at colour
    Pump();
    EXPECT_EQ(Count(UM_COLOUR_CHANGED), 0);
    Reply(14, {0});
    Pump();
    ASSERT_EQ(Count(UM_COLOUR_CHANGED), 1);
    EXPECT_EQ(window.wParams.back(), std::make_pair(UM_COLOUR_CHANGED, std::int64_t{0}));
    EXPECT_EQ(Rec().colourMode, 0);
}

TEST_F(PacketHandler, SpecialValuesAndWrongLengthsLeaveMirrorsAlone) {
    for (std::uint8_t special : {0xF0, 0xFC, 0xFD, 0xFE, 0xFF}) Reply(14, {special});
    Reply(15, {1, 0});  // N = 3
    Pump();
    EXPECT_EQ(Rec().colourMode, 1);
    EXPECT_EQ(Rec().density, 0);
    EXPECT_TRUE(window.events.empty());
}

TEST_F(PacketHandler, StatusStatesSetTheThreeFlags) {
    auto& rec = Rec();
    struct Case {
        std::uint8_t state;
        int busy, operation, ready;
    } cases[] = {
        {0, 1, 0, 0},  {1, 0, 0, 1}, {15, 0, 1, 0},           {18, 0, 1, 0} /* left as they were */,
        {14, 0, 0, 0}, {2, 0, 1, 0}, {4, 0, 1, 0} /* left */, {29, 0, 0, 0}};
    for (const Case& c : cases) {
        Reply(10, {c.state, 0, 0, 0, 0, 0});
        EXPECT_EQ(rec.busy, c.busy) << int(c.state);
        EXPECT_EQ(rec.operationInProgress, c.operation) << int(c.state);
        EXPECT_EQ(rec.ready, c.ready) << int(c.state);
        EXPECT_EQ(rec.boardState, c.state);
    }
}

TEST_F(PacketHandler, ImageFileTypeGivesTheSaveType) {
    const std::pair<std::uint8_t, std::int16_t> cases[] = {
        {1, kSaveTypePng}, {2, kSaveTypePdf}, {0, kSaveTypeJpeg}, {7, kSaveTypeJpeg}};
    for (auto [value, saveType] : cases) {
        Reply(16, {value});
        EXPECT_EQ(Rec().saveType, saveType) << int(value);
        EXPECT_EQ(Rec().imageFileType, value);
    }
}

TEST_F(PacketHandler, BadPacketShowsMsgCmdErrAndEndsTheConnection) {
    Bytes packet = protocol::BuildPacket(protocol::Code::ColorMode, {0});
    packet[4] ^= 1;
    Receive(packet);
    Pump();
    Bytes longer = protocol::BuildPacket(protocol::Code::ColorMode, {0});
    longer.push_back(0);  // one byte more than N + 5
    Receive(longer);
    Pump();
    EXPECT_EQ(Count(UM_BAD_PACKET), 2);
    EXPECT_EQ(Rec().colourMode, 1) << "a bad packet changes nothing";
    EXPECT_FALSE(session.Connected());
    ASSERT_GE(dialogs.Record().size(), 1u);
    EXPECT_EQ(dialogs.Record()[0].text, QStringLiteral("不正なコマンドを受信しました．"));
    EXPECT_EQ(dialogs.Record()[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(Count(UM_BOARD_GONE), 1) << "the second finds the session ended";
}

TEST_F(PacketHandler, RepliesStoreTheirFields) {
    auto& rec = Rec();
    Reply(2, {'1', '.', '0', '2', 0, 0, 0, 'I', 'P', 'L', '2', 0});
    Reply(18, {0xE8, 0x07, 3, 5, 14, 7});
    Reply(41, {0x10, 0, 0, 0, 0x20, 1, 0, 0});
    Reply(24, {0xFC});
    Reply(40, {0xF0});
    Reply(40, {0xFF});
    Reply(20, {1});
    Pump();
    EXPECT_EQ(rec.FirmwareVersion(), QStringLiteral("1.02"));
    EXPECT_EQ(rec.IplVersion(), QStringLiteral("IPL2"));
    EXPECT_EQ(rec.year, 2024);
    EXPECT_EQ(rec.minute, 7);
    EXPECT_EQ(rec.captureBands[0], 0x10);
    EXPECT_EQ(rec.captureBands[2], 0x120);
    EXPECT_EQ(rec.firmwareStartAnswer, 1);
    EXPECT_EQ(rec.paperSize, 1);
    std::vector<std::int64_t> blockResults;
    for (auto [type, w] : window.wParams)
        if (type == UM_BLOCK_RESULT) blockResults.push_back(w);
    EXPECT_EQ(blockResults, (std::vector<std::int64_t>{-16, -1}));
}

TEST_F(PacketHandler, DeviceInformationNamesTheModelOrReportsUpdateMode) {
    Reply(1, {0xFC});
    Pump();
    EXPECT_EQ(Count(UM_UPDATE_MODE), 1);
    // A name without its NUL at the end of the packet is still read only inside the packet.
    Bytes params(15, 0);
    params[0] = 0x57;
    for (char c : std::string("R-30TXXXXXXXX")) params.push_back(static_cast<std::uint8_t>(c));
    Receive(protocol::BuildPacket(1, params));
    EXPECT_EQ(Rec().ModelName(), QStringLiteral("R-30TXXXX"));
    EXPECT_EQ(Rec().modelCode, 0x57);
}

// Codes the application never asks for are dropped; any other code it has no conversation for
// ends a service action (Close, Update and the tray's exit come back).
TEST_F(PacketHandler, UnaskedCodesAreDroppedAndOtherUnknownCodesAnswerTheService) {
    const std::pair<std::uint8_t, int> cases[] = {
        {3, 0}, {9, 0},  {25, 0}, {27, 0}, {30, 0},  {32, 0},  {38, 0},
        {0, 1}, {37, 1}, {45, 1}, {76, 1}, {140, 1}, {148, 1}, {255, 1},
    };
    for (auto [code, answers] : cases) {
        window.serviceAnswers = 0;
        Reply(code, {1});
        Pump();
        EXPECT_EQ(window.serviceAnswers, answers) << "code " << int(code);
    }
}

// A board that keeps sending full transfers while the GUI thread is busy: what waits for the
// GUI thread stays bounded, and the drop is reported once as a bad packet.
TEST_F(PacketHandler, AFloodWhileTheGuiIsBusyIsBoundedAndReportedOnce) {
    const Bytes full = deskmate::protocol::BuildPacket(0, Bytes(4091, 0x55));
    for (int i = 0; i < 2000; ++i) Receive(full);
    Pump();
    EXPECT_GT(window.serviceAnswers, 0);
    EXPECT_LE(window.serviceAnswers,
              static_cast<int>(deskmate::client::Backlog::kDefaultLimit / 4091));
    EXPECT_EQ(Count(UM_BAD_PACKET), 1);
    // Caught up: the link works as before.
    window.serviceAnswers = 0;
    Receive(full);
    Pump();
    EXPECT_EQ(window.serviceAnswers, 1);
}
