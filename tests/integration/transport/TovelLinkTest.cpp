// The simulator backend's own cases, with the board's end steered exactly by the test: a stall
// after the first chunk, replug, oversized datagrams, closing from inside the callbacks. What
// every backend owes is in TovelContractTest.cpp.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <string>

#include "LinkPeer.h"
#include "TempDir.h"
#include "ThreadCount.h"
#include "TovelHarness.h"
#include "tovel.h"

namespace deskmate::transport::test {
namespace {

using deskmate::testing::ThreadCount;

class TovelLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_socket = m_temp.File("board.sock");
        setenv("TOVEL_SIMULATOR", m_socket.c_str(), 1);
        Recorded().Reset();
        m_peer = std::make_unique<LinkPeer>(m_socket, kVendor, kProduct);
        tovelInit(RecordAttach, RecordDetach);
    }

    void TearDown() override {
        tovelCloseListen();
        tovelClose();
        tovelInit(nullptr, nullptr);
        m_peer.reset();
    }

    // A board plugged in before the library opens: it arrives at once.
    void OpenWithBoard() {
        m_peer->Plug();
        ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
        ASSERT_TRUE(Eventually([] { return Recorded().attaches == 1; }));
        ASSERT_TRUE(m_peer->WaitConnected(kHangGuard));
    }

    // One IN transfer read by the host itself (a listener must not be running).
    static std::vector<std::uint8_t> ReadOne() {
        std::vector<std::uint8_t> buffer(4096);
        std::uint32_t count = 0;
        const auto limit = static_cast<std::uint32_t>(kHangGuard.count());
        if (tovelRead(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &count, limit) !=
            TOVEL_SUCCESS)
            return {};
        buffer.resize(count);
        return buffer;
    }

    deskmate::testing::TempDir m_temp;
    std::string m_socket;
    std::unique_ptr<LinkPeer> m_peer;
};

TEST_F(TovelLinkTest, SecondChunkTimingOutReturns2AfterOneReport) {
    OpenWithBoard();
    static LinkPeer* peer = nullptr;
    peer = m_peer.get();
    // The board stops taking chunks right after the first one.
    const TovelProgress stallAfterFirst = [](std::int32_t percent) {
        RecordProgress(percent);
        peer->SetStalled(true);
    };
    const auto data = Pattern(200);
    EXPECT_EQ(tovelWrite(data.data(), 200, 100, stallAfterFirst), 2);
    EXPECT_EQ(Recorded().progress, std::vector<std::int32_t>{32});
    EXPECT_EQ(m_peer->Received().size(), 1u);
}

TEST_F(TovelLinkTest, ReplugAfterRemovalArrivesAgain) {
    OpenWithBoard();
    ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);
    m_peer->Unplug();
    ASSERT_TRUE(Eventually([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelCloseListen(), TOVEL_SUCCESS);

    m_peer->Plug();
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 2; }));
    EXPECT_EQ(tovelIsConnected(), 1);
    ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);
    ASSERT_TRUE(m_peer->Send({42}));
    ASSERT_TRUE(Recorded().WaitTransfers(1));
    std::uint8_t byte = 0;
    EXPECT_EQ(tovelWrite(&byte, 1, 1000, nullptr), TOVEL_SUCCESS);
}

TEST_F(TovelLinkTest, BoardThatStopsSendingIsARemoval) {
    OpenWithBoard();
    ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);
    m_peer->HalfClose();
    ASSERT_TRUE(Eventually([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 0);
    std::uint8_t buffer[64] = {};
    std::uint32_t count = 0;
    // The end of the link ends the read (a read that waited its time out would say so).
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 200), TOVEL_FAILURE);
}

TEST_F(TovelLinkTest, ReadOnABoardThatStopsSendingEndsPromptly) {
    OpenWithBoard();
    m_peer->HalfClose();
    std::uint8_t buffer[64] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 200), TOVEL_FAILURE);
    EXPECT_TRUE(Eventually([] { return Recorded().detaches == 1; }));
}

TEST_F(TovelLinkTest, OversizedTransferEndsTheListenerWithoutHarm) {
    OpenWithBoard();
    const std::size_t threads = ThreadCount();
    ASSERT_EQ(tovelListen(RecordData), 0);
    ASSERT_TRUE(m_peer->Send(Pattern(5000)));
    ASSERT_TRUE(m_peer->Send({1}));
    // The oversized transfer ends the listening thread: once it is gone, whatever it did is done.
    ASSERT_TRUE(Eventually([&] { return ThreadCount() == threads; })) << "the listener runs on";
    EXPECT_TRUE(Recorded().Transfers().empty());
    EXPECT_EQ(tovelCloseListen(), 0);
    // It took nothing after it: the next transfer is still on the link for the host's own read.
    EXPECT_EQ(tovelIsConnected(), 1);
    EXPECT_EQ(ReadOne(), (std::vector<std::uint8_t>{1}));
}

// Transfers queued on the link before anyone reads (more than the host takes in one go, of
// sizes up to a whole transfer, an empty one and an oversized one among them) reach the
// listener and then the host's own reads one by one, in order, none lost or cut; an empty
// transfer carries nothing to hand over, and an oversized one is an overflow for its read.
TEST_F(TovelLinkTest, QueuedTransfersKeepTheirOrderAcrossTheListenerAndReads) {
    OpenWithBoard();
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t size = i == 13 ? 0 : i == 30 ? 5000 : 1 + (i * 523) % 4096;
        std::vector<std::uint8_t> transfer = Pattern(size);
        if (size > 0) transfer[0] = static_cast<std::uint8_t>(i);
        ASSERT_TRUE(m_peer->Send(transfer));
        if (size > 0) sent.push_back(std::move(transfer));
    }
    static std::atomic<int> taken = 0;
    static std::atomic<int> closeResult = -1;
    taken = 0;
    closeResult = -1;
    const TovelDataCallback closeOnThird = [](unsigned char* data, std::uint32_t count) {
        RecordData(data, count);
        if (++taken == 3) closeResult = tovelCloseListen();
    };
    const std::size_t threads = ThreadCount();
    ASSERT_EQ(tovelListen(closeOnThird), 0);
    ASSERT_TRUE(Eventually([] { return closeResult == 0; }));
    ASSERT_TRUE(Eventually([&] { return ThreadCount() == threads; })) << "the listener runs on";
    EXPECT_EQ(Recorded().Transfers(),
              (std::vector<std::vector<std::uint8_t>>(sent.begin(), sent.begin() + 3)));
    for (std::size_t i = 3; i < sent.size(); ++i) {
        std::vector<std::uint8_t> buffer(4096);
        std::uint32_t count = 0;
        const std::int32_t result =
            tovelRead(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &count,
                      static_cast<std::uint32_t>(kHangGuard.count()));
        if (sent[i].size() > buffer.size()) {
            EXPECT_EQ(result, TOVEL_OVERFLOW) << "transfer " << int{sent[i][0]};
            continue;
        }
        ASSERT_EQ(result, TOVEL_SUCCESS) << "transfer " << int{sent[i][0]};
        buffer.resize(count);
        EXPECT_EQ(buffer, sent[i]) << "transfer " << int{sent[i][0]};
    }
}

TEST_F(TovelLinkTest, CloseListenFromTheDataCallbackDoesNotHang) {
    OpenWithBoard();
    static std::atomic<int> closeResult = -1;
    closeResult = -1;
    const TovelDataCallback closeOnFirst = [](unsigned char* data, std::uint32_t count) {
        RecordData(data, count);
        closeResult = tovelCloseListen();
    };
    const std::size_t threads = ThreadCount();
    ASSERT_EQ(tovelListen(closeOnFirst), 0);
    ASSERT_TRUE(m_peer->Send({1}));
    ASSERT_TRUE(m_peer->Send({2}));
    ASSERT_TRUE(Eventually([] { return closeResult == 0; }));
    EXPECT_EQ(tovelCloseListen(), 1);
    // The listening thread ends when the callback returns, having read nothing more: the second
    // transfer is still on the link.
    ASSERT_TRUE(Eventually([&] { return ThreadCount() == threads; })) << "the listener runs on";
    EXPECT_EQ(ReadOne(), (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(Recorded().Transfers(), (std::vector<std::vector<std::uint8_t>>{{1}}));
}

TEST_F(TovelLinkTest, CloseFromTheDetachNotificationDoesNotHang) {
    static std::atomic<int> closeResult = -1;
    closeResult = -1;
    tovelInit(RecordAttach, [] {
        RecordDetach();
        closeResult = tovelClose();
    });
    const std::size_t threads = ThreadCount();
    OpenWithBoard();
    m_peer->Unplug();
    ASSERT_TRUE(Eventually([] { return closeResult == 0; }));
    // Closed: the thread that watched for the board ends, so a board plugged in again is not
    // reported until the library is opened again.
    ASSERT_TRUE(Eventually([&] { return ThreadCount() == threads; }))
        << "the library still runs a thread after closing";
    m_peer->Plug();
    EXPECT_EQ(Recorded().attaches, 1);
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 2; }));
}

TEST_F(TovelLinkTest, CloseAndOpenAgainArrivesAgain) {
    OpenWithBoard();
    EXPECT_EQ(tovelClose(), 0);
    std::uint8_t byte = 0;
    EXPECT_EQ(tovelWrite(&byte, 1, 100, nullptr), 1);
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 2; }));
    EXPECT_EQ(tovelWrite(&byte, 1, 1000, nullptr), 0);
}

// The backend waits for the board's socket to appear rather than looking for it again and
// again: each way a socket can appear must wake it, including in a folder that is not there yet
// when the library opens.
TEST_F(TovelLinkTest, ABoardArrivesHoweverItsSocketAppears) {
    struct Case {
        const char* how;
        std::string socket;                   // what TOVEL_SIMULATOR names
        std::function<void(LinkPeer&)> plug;  // makes the board appear there
    };
    const std::string moved = m_temp.File("moved.sock");
    // Made in a folder of its own, so that only the move itself touches the watched folder.
    std::filesystem::create_directory(m_temp.Path() / "staging");
    const std::string staged = m_temp.File("staging/board.sock");
    const std::string later = m_temp.File("later/board.sock");
    const Case cases[] = {
        {"bound in the watched folder", m_temp.File("bound.sock"),
         [](LinkPeer& peer) { peer.Plug(); }},
        {"moved into the watched folder", moved,
         [&](LinkPeer& peer) {
             peer.Plug();
             ASSERT_EQ(::rename(staged.c_str(), moved.c_str()), 0);
         }},
        {"in a folder made after the open", later,
         [&](LinkPeer& peer) {
             std::filesystem::create_directory(m_temp.Path() / "later");
             peer.Plug();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Recorded().Reset();
        setenv("TOVEL_SIMULATOR", c.socket.c_str(), 1);
        // The board's end binds where the case puts it first (the staging name for a move).
        LinkPeer peer(c.socket == moved ? staged : c.socket, kVendor, kProduct);
        ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
        c.plug(peer);
        EXPECT_TRUE(Eventually([] { return Recorded().attaches == 1; }));
        EXPECT_EQ(tovelClose(), 0);
    }
}

TEST_F(TovelLinkTest, OpenFailsWithoutAUsableBackend) {
    const std::string tooLong = m_temp.Path().string() + "/" + std::string(200, 'x');
    setenv("TOVEL_SIMULATOR", tooLong.c_str(), 1);
    EXPECT_EQ(tovelOpen(kVendor, kProduct), 1);
}

}  // namespace
}  // namespace deskmate::transport::test
