// The board client against the scripted transport: frame checking under both rules, the order
// of writes when a packet is handed in mid-write, the retry-once rule and the callbacks' end.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedTransport.h"
#include "client/BoardClient.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::client {
namespace {

using Bytes = std::vector<std::uint8_t>;
using protocol::BuildPacket;
using protocol::Code;

// Callbacks are logged as text in arrival order so tests can compare whole sequences; takeAll
// decides whether TakeTransfer claims every transfer.
struct Recorder : ClientEvents {
    std::vector<std::string> seen;
    std::vector<Bytes> params;
    std::vector<int> progress;
    bool takeAll = false;

    void OnAttach() override { seen.push_back("attach"); }
    void OnDetach() override { seen.push_back("detach"); }
    bool TakeTransfer(std::span<const std::uint8_t>) override {
        if (takeAll) seen.push_back("taken");
        // A claimed transfer is not checked as a packet, so it yields neither a reply nor a
        // bad-packet event.
        return takeAll;
    }
    void OnReply(const protocol::PacketView& packet, std::span<const std::uint8_t>) override {
        seen.push_back("reply " + std::to_string(packet.code));
        // The parameters are copied so a test can check their count after the callback has
        // returned.
        params.emplace_back(packet.params.begin(), packet.params.end());
    }
    void OnBadPacket() override { seen.push_back("bad"); }
    void OnProgress(int percent) override { progress.push_back(percent); }
};

class BoardClientTest : public ::testing::Test {
  protected:
    // The client is built per test with the frame rule under test. A failing ASSERT here returns
    // only from this helper, so the calling test goes on.
    void OpenAndListen(FrameRule rule) {
        client = std::make_unique<BoardClient>(testing::ScriptedTransport::Api(), rule, events);
        ASSERT_EQ(client->Open(), 0);
        ASSERT_EQ(client->Listen(), 0);
    }

    testing::ScriptedTransport transport;
    Recorder events;
    std::unique_ptr<BoardClient> client;
};

// Overwrites the length field with n and recomputes the checksum, so only the length disagrees
// with the bytes carried. For example, WithLength(kStatus, 40) claims 40 while carrying the code
// and six parameters.
Bytes WithLength(Bytes packet, std::uint32_t n) {
    protocol::WriteLe32(packet.data(), n);
    packet[4] = protocol::PacketChecksum(packet);
    return packet;
}

struct FrameCase {
    const char* name;
    FrameRule rule;
    Bytes transfer;
    const char* expected;  // "bad" or "reply <code>"
    // Checked only when a reply is expected.
    std::size_t params = 0;
};

class FrameRules : public BoardClientTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameRules, CheckEveryTransferByTheRuleOfItsUser) {
    const FrameCase& c = GetParam();
    OpenAndListen(c.rule);
    transport.Deliver(c.transfer);
    ASSERT_EQ(events.seen, std::vector<std::string>{c.expected});
    if (std::string(c.expected) != "bad") {
        EXPECT_EQ(events.params.front().size(), c.params);
    }
}

// A status reply, code 10, with six parameters: its length field is 7 and the whole packet is 12
// bytes.
const Bytes kStatus = BuildPacket(Code::Status, {1, 0, 0, 40, 0, 0});
Bytes BadSum(Bytes packet) {
    // The checksum byte sits at index 4, between the length field and the code.
    ++packet[4];
    return packet;
}
Bytes Padded(Bytes packet) {
    packet.push_back(0);  // one byte more than N + 5; the sum is unchanged
    return packet;
}

// Under WholeTransfer, a transfer must be exactly the length field plus five bytes and have a
// matching checksum. Under ReceivedBytes, extra or missing bytes are tolerated when the checksum
// holds, but a bare five-byte header is still bad. Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    BothRules, FrameRules,
    ::testing::Values(
        FrameCase{"WholeGood", FrameRule::WholeTransfer, kStatus, "reply 10", 6},
        FrameCase{"WholeBadSum", FrameRule::WholeTransfer, BadSum(kStatus), "bad"},
        FrameCase{"WholeLongerThanN", FrameRule::WholeTransfer, Padded(kStatus), "bad"},
        FrameCase{"WholeTooShort", FrameRule::WholeTransfer, Bytes{1, 0, 0, 0, 0}, "bad"},
        FrameCase{"ReceivedGood", FrameRule::ReceivedBytes, kStatus, "reply 10", 6},
        FrameCase{"ReceivedBadSum", FrameRule::ReceivedBytes, BadSum(kStatus), "bad"},
        // The data sources take what the length field claims and the transfer carries.
        FrameCase{"ReceivedLongerThanN", FrameRule::ReceivedBytes, Padded(kStatus), "reply 10", 6},
        FrameCase{"ReceivedShorterThanN", FrameRule::ReceivedBytes, WithLength(kStatus, 40),
                  "reply 10", 6},
        FrameCase{"ReceivedFiveBytes", FrameRule::ReceivedBytes, Bytes{1, 0, 0, 0, 1}, "bad"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardClientTest, TakenTransfersAreNeitherCheckedNorReplies) {
    OpenAndListen(FrameRule::WholeTransfer);
    events.takeAll = true;
    // Even three bytes that could not form a packet give no "bad" when the transfer is taken.
    transport.Deliver(Bytes{1, 2, 3});
    EXPECT_EQ(events.seen, std::vector<std::string>{"taken"});
}

TEST_F(BoardClientTest, RepliesArriveInOrderAndNotificationsReachTheOpenClient) {
    OpenAndListen(FrameRule::WholeTransfer);
    transport.Attach();
    transport.Reply(14, {1});
    transport.Reply(15, {0});
    transport.Detach();
    // Attach and detach notices and replies reach the events in the order the transport delivers
    // them.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"attach", "reply 14", "reply 15", "detach"}));
}

TEST_F(BoardClientTest, NoCallbackReachesAClosedClient) {
    OpenAndListen(FrameRule::WholeTransfer);
    const TovelDataCallback data = transport.callback;
    const TovelNotify attach = transport.attach;
    // Close ends listening once and closes the transport once.
    client->Close();
    EXPECT_EQ(transport.closeListens, 1);
    EXPECT_EQ(transport.closes, 1);
    Bytes status = kStatus;
    // The callbacks captured before Close are called directly, and none of them may reach the
    // events.
    data(status.data(), static_cast<std::uint32_t>(status.size()));
    attach();
    EXPECT_TRUE(events.seen.empty());
}

// A timer that fires while a long packet is half written (Tovel runs the caller's events
// between chunks) must not splice its packet into the middle of the long one.
TEST_F(BoardClientTest, APacketHandedInMidWriteGoesOutAfterTheOneBeingWritten) {
    OpenAndListen(FrameRule::WholeTransfer);
    const Bytes firmware = BuildPacket(ToByte(Code::FirmwareData), Bytes(1000, 0xA5));
    const Bytes poll = BuildPacket(Code::ColorMode);
    std::vector<BoardClient::SendResult> nested;
    // The hook runs between chunks of the long write; the guard hands in the poll only once, and
    // that nested Send must answer Queued instead of writing.
    transport.betweenChunks = [&] {
        if (nested.empty()) nested.push_back(client->Send(poll, RetryKind::None, 500));
    };

    EXPECT_EQ(client->Send(firmware, RetryKind::None, 500), BoardClient::SendResult::Written);

    EXPECT_EQ(nested, std::vector{BoardClient::SendResult::Queued});
    Bytes expected = firmware;
    expected.insert(expected.end(), poll.begin(), poll.end());
    // On the wire the poll follows the whole firmware packet, with nothing spliced into it.
    EXPECT_EQ(transport.stream, expected);
    EXPECT_EQ(transport.written, (std::vector<Bytes>{firmware, poll}));
    // Progress is the long packet's own, in rising steps.
    ASSERT_FALSE(events.progress.empty());
    EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end()));
    // Once the queued poll has gone out, the client no longer reports a write under way.
    EXPECT_FALSE(client->Writing());
}

TEST_F(BoardClientTest, AQueuedPacketsFailureIsReportedWithItsKindAndDropsTheRest) {
    OpenAndListen(FrameRule::WholeTransfer);
    const Bytes block = BuildPacket(ToByte(Code::DataBlock), Bytes(300, 1));
    int handedIn = 0;
    transport.betweenChunks = [&] {
        if (handedIn++ == 0) {
            client->Send(BuildPacket(Code::ColorMode), RetryKind::Settings, 500);
            client->Send(BuildPacket(Code::Density), RetryKind::None, 500);
            // Result 1 marks a write as failed; here it hits the first queued packet, the
            // colour-mode request.
            transport.writeResults = {1};  // the first queued packet fails
        }
    };
    // The outer Send reports the queued packet's armed retry with that packet's Settings kind. The
    // density packet after it is dropped, so only codes 40 and 14 reach the transport.
    EXPECT_EQ(client->Send(block, RetryKind::None, 500), BoardClient::SendResult::RetryArmed);
    EXPECT_EQ(client->RetryFailedKind(), RetryKind::Settings);
    EXPECT_EQ(transport.Codes(), (std::vector<int>{40, 14}));
}

TEST_F(BoardClientTest, AFailureArmsOneRetryPerAttach) {
    OpenAndListen(FrameRule::WholeTransfer);
    const Bytes query = BuildPacket(Code::Status);
    transport.writeResults = {1, 1, 1, 1};
    // A failure with kind None arms no retry.
    EXPECT_EQ(client->Send(query, RetryKind::None, 500), BoardClient::SendResult::Failed);
    EXPECT_FALSE(client->RetryArmed());
    EXPECT_EQ(client->Send(query, RetryKind::Identification, 500),
              BoardClient::SendResult::RetryArmed);
    EXPECT_EQ(client->RetryFailedKind(), RetryKind::Identification);
    // While a retry is armed, a further failure only reports Failed; after ResetRetry, the next
    // failure arms one again with its own kind.
    EXPECT_EQ(client->Send(query, RetryKind::Settings, 500), BoardClient::SendResult::Failed);
    client->ResetRetry();
    EXPECT_EQ(client->Send(query, RetryKind::Settings, 500), BoardClient::SendResult::RetryArmed);
    EXPECT_EQ(client->RetryFailedKind(), RetryKind::Settings);
}

}  // namespace
}  // namespace deskmate::client
