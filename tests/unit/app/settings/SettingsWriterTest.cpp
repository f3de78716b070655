// Set on the device page: what goes to the board, in which order, and what a failed write leaves.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "settings/SettingsWriter.h"

using namespace deskmate::settings;
using deskmate::protocol::BoardDateTime;
using S = DeviceSetting;
using Bytes = std::vector<std::uint8_t>;

namespace {

class FakeBoard : public SettingsBoard {
  public:
    int Mirror(DeviceSetting setting) const override { return mirrors.at(setting); }
    void StoreMirror(DeviceSetting setting, int value) override { mirrors[setting] = value; }
    BoardDateTime BoardTime() const override { return clock; }
    bool Send(std::span<const std::uint8_t> packet) override {
        sent.emplace_back(packet.begin(), packet.end());
        events.push_back("send");
        return static_cast<int>(sent.size()) != failAt;
    }
    void Pause() override {
        events.push_back("pause");
        if (onPause) onPause();
    }

    // The codes of the packets written, in order.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Bytes& packet : sent) codes.push_back(packet.at(5));
        return codes;
    }

    std::map<DeviceSetting, int> mirrors;
    BoardDateTime clock{2024, 3, 5, 14, 7};
    std::vector<Bytes> sent;
    std::vector<std::string> events;
    int failAt = 0;  // the n-th write fails (1-based); 0: none
    std::function<void()> onPause;
};

// The packet with its checksum byte (after the length field) taken out.
Bytes WithoutChecksum(Bytes packet) {
    packet.erase(packet.begin() + 4);
    return packet;
}

// A page where every group shows its mirror: nothing to send.
PageValues SameAsBoard(FakeBoard& board) {
    PageValues page;
    page.picked = board.clock;
    for (S setting : kEveryDeviceSetting) {
        board.mirrors[setting] = 0;
        page.items[Index(setting)] = 0;
    }
    return page;
}

}  // namespace

TEST(SettingsWriter, NothingChangedSendsNothing) {
    FakeBoard board;
    const PageValues page = SameAsBoard(board);
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    EXPECT_TRUE(board.sent.empty());
}

TEST(SettingsWriter, OneChangedSettingIsOnePacketOfLengthTwoThenAPause) {
    FakeBoard board;
    PageValues page = SameAsBoard(board);
    page.items[Index(S::PaperSize)] = 1;
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    ASSERT_EQ(board.sent.size(), 1u);
    const Bytes expected{2, 0, 0, 0, 20, 1};
    EXPECT_EQ(WithoutChecksum(board.sent[0]), expected);
    EXPECT_EQ(board.mirrors[S::PaperSize], 1);
    EXPECT_EQ(board.events, (std::vector<std::string>{"send", "pause"}));
}

TEST(SettingsWriter, EveryChangeGoesInTheBoardsOrderWithTheClockBeforeResolution) {
    FakeBoard board;
    PageValues page = SameAsBoard(board);
    for (S setting : kEveryDeviceSetting) page.items[Index(setting)] = 1;
    page.picked.minute = 8;
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    EXPECT_EQ(board.Codes(),
              (std::vector<int>{14, 15, 21, 20, 19, 22, 23, 16, 33, 17, 18, 36, 39, 42, 43}));
    // The board's clock is what the board reports, not what was sent.
    EXPECT_EQ(board.clock, (BoardDateTime{2024, 3, 5, 14, 7}));
}

TEST(SettingsWriter, HiddenAndUnselectedGroupsAreNeverSent) {
    FakeBoard board;
    PageValues page = SameAsBoard(board);
    page.items[Index(S::ColourProhibited)].reset();  // hidden: a monochrome board
    board.mirrors[S::ColourProhibited] = 2;
    page.items[Index(S::Density)] = -1;
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    EXPECT_TRUE(board.sent.empty());
}

TEST(SettingsWriter, TheDateAndTimePacketCarriesYearLowHighMonthDayHourMinute) {
    FakeBoard board;
    PageValues page = SameAsBoard(board);
    board.clock = {2024, 3, 5, 14, 6};
    page.picked = {2024, 3, 5, 14, 7};
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    ASSERT_EQ(board.sent.size(), 1u);
    const Bytes expected{7, 0, 0, 0, 18, 0xE8, 0x07, 0x03, 0x05, 0x0E, 0x07};
    EXPECT_EQ(WithoutChecksum(board.sent[0]), expected);
}

TEST(SettingsWriter, AFailedWriteStopsTheRunAndKeepsWhatWentBefore) {
    FakeBoard board;
    PageValues page = SameAsBoard(board);
    for (S setting : {S::PaperSize, S::ImageFormat, S::Resolution, S::EraseCheck}) {
        page.items[Index(setting)] = 1;
    }
    board.failAt = 3;
    EXPECT_FALSE(SettingsWriter::Apply(page, board));
    EXPECT_EQ(board.Codes(), (std::vector<int>{20, 16, 36}));
    EXPECT_EQ(board.mirrors[S::PaperSize], 1);
    EXPECT_EQ(board.mirrors[S::ImageFormat], 1);
    EXPECT_EQ(board.mirrors[S::Resolution], 0);
    EXPECT_EQ(board.mirrors[S::EraseCheck], 0);

    // Run again (the settings retry): only what is still different goes.
    board.failAt = 0;
    board.sent.clear();
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    EXPECT_EQ(board.Codes(), (std::vector<int>{36, 42}));
}

TEST(SettingsWriter, AMirrorRewrittenDuringAPauseIsReadAfresh) {
    FakeBoard board;
    PageValues page = SameAsBoard(board);
    page.items[Index(S::PaperSize)] = 1;
    page.items[Index(S::ImageFormat)] = 1;
    // The board's reply to the paper size also reports the image format already set.
    board.onPause = [&] { board.mirrors[S::ImageFormat] = 1; };
    EXPECT_TRUE(SettingsWriter::Apply(page, board));
    EXPECT_EQ(board.Codes(), (std::vector<int>{20}));
}
