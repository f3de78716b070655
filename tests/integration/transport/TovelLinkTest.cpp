// The library over the simulator link, with the board's end steered exactly by the test: results,
// chunking, progress, threads, removal and the hostile cases.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <future>
#include <memory>
#include <numeric>
#include <string>

#include "LinkPeer.h"
#include "TovelHarness.h"
#include "tovel.h"

namespace deskmate::transport::test {
namespace {

constexpr std::uint16_t kVendor = 0x1335;
constexpr std::uint16_t kProduct = 0x1006;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 0) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

class TovelLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tovel-link-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_socket = m_dir + "/board.sock";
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
        std::filesystem::remove_all(m_dir);
    }

    // A board plugged in before the library opens: it arrives at once.
    void OpenWithBoard() {
        m_peer->Plug();
        ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
        ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 1; }));
        ASSERT_TRUE(m_peer->WaitConnected(5000ms));
    }

    std::string m_dir;
    std::string m_socket;
    std::unique_ptr<LinkPeer> m_peer;
};

TEST_F(TovelLinkTest, WriteSendsChunksOf64AndReportsProgressAfterEach) {
    struct Case {
        std::uint32_t length;
        std::vector<std::size_t> chunks;
        std::vector<std::int32_t> progress;
    };
    const Case cases[] = {
        {64, {64}, {100}},
        {65, {64, 1}, {98, 100}},
        {0, {0}, {100}},
        {200, {64, 64, 64, 8}, {32, 64, 96, 100}},
    };
    OpenWithBoard();
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Recorded().Reset();
        const auto data = Pattern(c.length, static_cast<std::uint8_t>(c.length));
        ASSERT_EQ(tovelWrite(data.data(), c.length, 1000, RecordProgress), 0);
        EXPECT_EQ(Recorded().progress, c.progress);
        ASSERT_TRUE(m_peer->WaitReceived(seen + c.chunks.size(), 5000ms));
        const auto received = m_peer->Received();
        ASSERT_EQ(received.size(), seen + c.chunks.size());
        std::vector<std::uint8_t> joined;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(received[seen + i].size(), c.chunks[i]);
            joined.insert(joined.end(), received[seen + i].begin(), received[seen + i].end());
        }
        EXPECT_EQ(joined, data);
        seen = received.size();
    }
    // Without a progress callback the write still goes through.
    const auto data = Pattern(100);
    EXPECT_EQ(tovelWrite(data.data(), 100, 1000, nullptr), 0);
}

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

TEST_F(TovelLinkTest, ListenWithNullCallbackReturns4AndChangesNothing) {
    OpenWithBoard();
    testing::internal::CaptureStdout();
    EXPECT_EQ(tovelListen(nullptr), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tovelCloseListen(), 1) << "no listener may have been started";

    ASSERT_EQ(tovelListen(RecordData), 0);
    EXPECT_EQ(tovelListen(nullptr), 4);
    ASSERT_TRUE(m_peer->Send({1, 2, 3}));
    ASSERT_TRUE(Recorded().WaitTransfers(1));
    EXPECT_EQ(Recorded().Transfers()[0], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(tovelCloseListen(), 0);
}

TEST_F(TovelLinkTest, CloseListenWithoutListenerReturns1) {
    EXPECT_EQ(tovelCloseListen(), 1);
    OpenWithBoard();
    EXPECT_EQ(tovelCloseListen(), 1);
    ASSERT_EQ(tovelListen(RecordData), 0);
    EXPECT_EQ(tovelCloseListen(), 0);
    EXPECT_EQ(tovelCloseListen(), 1) << "a closed listener is forgotten";
}

TEST_F(TovelLinkTest, ListenerHandsOverEachTransferWholeOnItsOwnThread) {
    OpenWithBoard();
    testing::internal::CaptureStdout();
    ASSERT_EQ(tovelListen(RecordData), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Start listening to pipe\n");
    // An image packet as the board splits it: an 11-byte header, full transfers, a short last one.
    const std::vector<std::vector<std::uint8_t>> sent = {Pattern(11, 1), Pattern(4096, 2),
                                                         Pattern(4096, 3), Pattern(3456, 4)};
    for (const auto& datagram : sent) ASSERT_TRUE(m_peer->Send(datagram));
    ASSERT_TRUE(Recorded().WaitTransfers(sent.size()));
    EXPECT_EQ(Recorded().Transfers(), sent);
    EXPECT_NE(Recorded().dataThread, std::this_thread::get_id());
    EXPECT_EQ(tovelCloseListen(), 0);
}

TEST_F(TovelLinkTest, ReadResults) {
    OpenWithBoard();
    std::uint8_t buffer[256] = {};
    std::uint32_t count = 0xDEADBEEF;
    // An idle board: time-out, count untouched.
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 10), 2);
    EXPECT_EQ(count, 0xDEADBEEFu);
    // A transfer that fits.
    ASSERT_TRUE(m_peer->Send({9, 8, 7, 6, 5}));
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 2000), 0);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 5),
              (std::vector<std::uint8_t>{9, 8, 7, 6, 5}));
    // More than the buffer holds: 3, nothing written past the buffer, count untouched.
    count = 0xDEADBEEF;
    ASSERT_TRUE(m_peer->Send(Pattern(300)));
    std::uint8_t small[17] = {};
    EXPECT_EQ(tovelRead(small, 16, &count, 2000), 3);
    EXPECT_EQ(count, 0xDEADBEEFu);
    EXPECT_EQ(small[16], 0);
}

TEST_F(TovelLinkTest, UnplugEndsTheListenerAndReplugArrivesAgain) {
    // Opened before the board is there: it arrives when plugged in.
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    EXPECT_EQ(tovelIsConnected(), 0);
    m_peer->Plug();
    ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 1);
    const std::thread::id notifyThread = Recorded().notifyThread;
    EXPECT_NE(notifyThread, std::this_thread::get_id());
    ASSERT_EQ(tovelListen(RecordData), 0);

    m_peer->Unplug();
    ASSERT_TRUE(WaitUntil([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 0);
    EXPECT_EQ(Recorded().notifyThread, notifyThread);
    std::uint8_t byte = 0;
    EXPECT_EQ(tovelWrite(&byte, 1, 100, nullptr), 1);
    // The listener ended by itself; closing it still joins and succeeds.
    EXPECT_EQ(tovelCloseListen(), 0);

    m_peer->Plug();
    ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 2; }));
    EXPECT_EQ(tovelIsConnected(), 1);
    ASSERT_EQ(tovelListen(RecordData), 0);
    ASSERT_TRUE(m_peer->Send({42}));
    ASSERT_TRUE(Recorded().WaitTransfers(1));
    EXPECT_EQ(tovelWrite(&byte, 1, 1000, nullptr), 0);
}

TEST_F(TovelLinkTest, BoardThatStopsSendingIsARemoval) {
    OpenWithBoard();
    ASSERT_EQ(tovelListen(RecordData), 0);
    m_peer->HalfClose();
    ASSERT_TRUE(WaitUntil([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 0);
    std::uint8_t buffer[64] = {};
    std::uint32_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 200), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(TovelLinkTest, ReadOnABoardThatStopsSendingEndsPromptly) {
    OpenWithBoard();
    m_peer->HalfClose();
    std::uint8_t buffer[64] = {};
    std::uint32_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 200), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(WaitUntil([] { return Recorded().detaches == 1; }));
}

TEST_F(TovelLinkTest, RemovalInTheMiddleOfAWriteFails) {
    OpenWithBoard();
    m_peer->SetStalled(true);
    const auto data = Pattern(294918);
    // No time-out per chunk: only the removal can end this write.
    auto write =
        std::async(std::launch::async, [&] { return tovelWrite(data.data(), 294918, 0, nullptr); });
    EXPECT_EQ(write.wait_for(200ms), std::future_status::timeout);
    m_peer->Unplug();
    ASSERT_EQ(write.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(write.get(), 1);
    EXPECT_TRUE(WaitUntil([] { return Recorded().detaches == 1; }));
}

TEST_F(TovelLinkTest, OversizedTransferEndsTheListenerWithoutHarm) {
    OpenWithBoard();
    ASSERT_EQ(tovelListen(RecordData), 0);
    ASSERT_TRUE(m_peer->Send(Pattern(5000)));
    ASSERT_TRUE(m_peer->Send({1}));
    // The oversized transfer is never handed over; the thread ends and is joined.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Recorded().Transfers().empty());
    EXPECT_EQ(tovelCloseListen(), 0);
    EXPECT_EQ(tovelIsConnected(), 1);
}

TEST_F(TovelLinkTest, CloseListenFromTheDataCallbackDoesNotHang) {
    OpenWithBoard();
    const TovelDataCallback closeOnFirst = [](unsigned char* data, std::uint32_t count) {
        RecordData(data, count);
        tovelCloseListen();
    };
    ASSERT_EQ(tovelListen(closeOnFirst), 0);
    ASSERT_TRUE(m_peer->Send({1}));
    ASSERT_TRUE(m_peer->Send({2}));
    ASSERT_TRUE(Recorded().WaitTransfers(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Recorded().Transfers().size(), 1u);
    EXPECT_EQ(tovelCloseListen(), 1);
}

TEST_F(TovelLinkTest, CloseFromTheDetachNotificationDoesNotHang) {
    static std::atomic<int> closeResult = -1;
    closeResult = -1;
    tovelInit(RecordAttach, [] {
        RecordDetach();
        closeResult = tovelClose();
    });
    OpenWithBoard();
    m_peer->Unplug();
    ASSERT_TRUE(WaitUntil([] { return closeResult == 0; }));
    // Closed: a board plugged in again is not reported until the library is opened again.
    m_peer->Plug();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Recorded().attaches, 1);
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 2; }));
}

TEST_F(TovelLinkTest, WithoutABoardEveryDeviceCallFails) {
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    std::uint8_t buffer[8] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(tovelIsConnected(), 0);
    EXPECT_EQ(tovelWrite(buffer, 8, 100, RecordProgress), 1);
    EXPECT_TRUE(Recorded().progress.empty());
    EXPECT_EQ(tovelRead(buffer, 8, &count, 10), 1);
    EXPECT_EQ(tovelListen(RecordData), 1);
    EXPECT_EQ(tovelResetPipe(), 1);
    EXPECT_EQ(tovelResetDevice(), 1);
}

TEST_F(TovelLinkTest, ResetsSucceedOnAPresentBoard) {
    OpenWithBoard();
    EXPECT_EQ(tovelResetPipe(), 0);
    EXPECT_EQ(tovelResetDevice(), 0);
}

TEST_F(TovelLinkTest, CloseAndOpenAgainArrivesAgain) {
    OpenWithBoard();
    EXPECT_EQ(tovelClose(), 0);
    std::uint8_t byte = 0;
    EXPECT_EQ(tovelWrite(&byte, 1, 100, nullptr), 1);
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 2; }));
    EXPECT_EQ(tovelWrite(&byte, 1, 1000, nullptr), 0);
}

TEST_F(TovelLinkTest, OpenFailsWithoutAUsableBackend) {
    const std::string tooLong = m_dir + "/" + std::string(200, 'x');
    setenv("TOVEL_SIMULATOR", tooLong.c_str(), 1);
    EXPECT_EQ(tovelOpen(kVendor, kProduct), 1);
}

TEST_F(TovelLinkTest, WriteRunsTheCallersQtEventsBetweenChunks) {
    int argc = 1;
    char name[] = "tovel_link_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    OpenWithBoard();
    static bool timerRan = false;
    static std::vector<bool> ranBeforeReport;
    timerRan = false;
    ranBeforeReport.clear();
    QTimer::singleShot(0, [] { timerRan = true; });
    const TovelProgress report = [](std::int32_t) { ranBeforeReport.push_back(timerRan); };
    const auto data = Pattern(128);
    ASSERT_EQ(tovelWrite(data.data(), 128, 1000, report), 0);
    EXPECT_EQ(ranBeforeReport, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace deskmate::transport::test
