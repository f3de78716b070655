// The transport contract: results, chunking, progress, threads and removal, the same on every
// backend.
#include <stdlib.h>

#include <future>
#include <numeric>

#include "TovelContract.h"
#include "TovelHarness.h"
#include "tovel.h"

namespace deskmate::transport::test {

void TovelContract::SetUp() {
    // The skip comes before the board is made, so an unavailable backend builds nothing. Recorded
    // is reset before the callbacks are registered, so counts from the previous test cannot leak
    // in.
    if (const std::string why = GetParam().unavailable(); !why.empty()) GTEST_SKIP() << why;
    Recorded().Reset();
    m_board = GetParam().makeBoard();
    tovelInit(RecordAttach, RecordDetach);
}

// The listener is closed before the transport, the callbacks are cleared, and the board is
// destroyed last, after the library has let go of it. This also runs after a skip, when m_board is
// empty.
void TovelContract::TearDown() {
    tovelCloseListen();
    tovelClose();
    tovelInit(nullptr, nullptr);
    m_board.reset();
}

// Waits for both sides: the library's attach callback and the board's view of the connection. The
// attach must be reported from a library thread, not the test's.
void TovelContract::OpenWithBoard() {
    m_board->Plug();
    ASSERT_EQ(tovelOpen(kVendor, kProduct), TOVEL_SUCCESS);
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 1; }));
    ASSERT_TRUE(m_board->WaitConnected());
    EXPECT_EQ(tovelIsConnected(), 1);
    EXPECT_NE(Recorded().notifyThread, std::this_thread::get_id());
}

TEST_P(TovelContract, WriteSendsChunksOf64AndReportsProgressAfterEach) {
    struct Case {
        std::uint32_t length;
        std::vector<std::size_t> chunks;
        std::vector<std::int32_t> progress;
    };
    // Progress is the percent of bytes sent so far, rounded down. 65 bytes gives 64/65 = 98, then
    // 100; 130 gives 49 and 98, then 100; 200 gives 32, 64, 96, then 100.
    const Case cases[] = {
        {64, {64}, {100}},
        {65, {64, 1}, {98, 100}},
        {130, {64, 64, 2}, {49, 98, 100}},
        {200, {64, 64, 64, 8}, {32, 64, 96, 100}},
    };
    OpenWithBoard();
    // The board's list accumulates across cases, so seen counts the chunks taken by earlier
    // writes.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Reset before each case, so progress holds only this write's reports.
        Recorded().Reset();
        const auto data = Pattern(c.length, static_cast<std::uint8_t>(c.length));
        ASSERT_EQ(tovelWrite(data.data(), c.length, 1000, RecordProgress), TOVEL_SUCCESS);
        EXPECT_EQ(Recorded().progress, c.progress);
        // Waits for the earlier chunks plus this write's chunks; the concatenation below must
        // equal the data, in order.
        const auto received = m_board->OutChunks(seen + c.chunks.size());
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
    EXPECT_EQ(tovelWrite(data.data(), 100, 1000, nullptr), TOVEL_SUCCESS);
}

TEST_P(TovelContract, WriteTimesOutOnAStalledBoardBeforeAnyReport) {
    OpenWithBoard();
    m_board->SetStalled(true);
    const auto data = Pattern(100);
    // With a 50 ms time-out, no chunk completes on the stalled board, so no progress may be
    // reported.
    EXPECT_EQ(tovelWrite(data.data(), 100, 50, RecordProgress), TOVEL_TIMEOUT);
    EXPECT_TRUE(Recorded().progress.empty());
}

TEST_P(TovelContract, ListenAndCloseListenResults) {
    // Before any open there is no listener to close.
    EXPECT_EQ(tovelCloseListen(), TOVEL_FAILURE);
    OpenWithBoard();
    ::testing::internal::CaptureStdout();
    // A null handler is refused before anything is printed or started.
    EXPECT_EQ(tovelListen(nullptr), TOVEL_NO_DATA_HANDLER);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tovelCloseListen(), TOVEL_FAILURE) << "no listener may have been started";
    ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);
    EXPECT_EQ(tovelListen(nullptr), TOVEL_NO_DATA_HANDLER);
    EXPECT_EQ(tovelCloseListen(), TOVEL_SUCCESS);
    EXPECT_EQ(tovelCloseListen(), TOVEL_FAILURE) << "a closed listener is forgotten";
}

TEST_P(TovelContract, ListenerHandsOverEachTransferWholeOnItsOwnThread) {
    OpenWithBoard();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Start listening to pipe\n");
    // An image packet as the board splits it: an 11-byte header, full transfers, a short last one.
    const std::vector<std::vector<std::uint8_t>> sent = {Pattern(11, 1), Pattern(4096, 2),
                                                         Pattern(4096, 3), Pattern(3456, 4)};
    for (const auto& transfer : sent) m_board->Send(transfer);
    ASSERT_TRUE(Recorded().WaitTransfers(sent.size()));
    EXPECT_EQ(Recorded().Transfers(), sent);
    // Data is delivered on the listener's thread, not the test's.
    EXPECT_NE(Recorded().dataThread, std::this_thread::get_id());
    // Closing wakes the read that waits without a time-out.
    EXPECT_EQ(tovelCloseListen(), TOVEL_SUCCESS);
}

TEST_P(TovelContract, HostsWhoseStdoutIsDataKeepTheAnnouncementOffIt) {
    // Read at tovelOpen: the value when the transport was opened decides, not the one at listen.
    struct Case {
        const char* quiet;
        const char* printed;
    };
    // The board is plugged once and both opens find it. On the first pass, the close calls run on
    // a transport that is not open yet.
    m_board->Plug();
    for (const Case c : {Case{"1", ""}, Case{"0", "Start listening to pipe\n"}}) {
        SCOPED_TRACE(c.quiet);
        tovelCloseListen();
        tovelClose();
        Recorded().Reset();
        ::setenv(TOVEL_QUIET_ENV, c.quiet, 1);
        ASSERT_EQ(tovelOpen(kVendor, kProduct), TOVEL_SUCCESS);
        ::unsetenv(TOVEL_QUIET_ENV);
        ASSERT_TRUE(Eventually([] { return Recorded().attaches == 1; }));
        ASSERT_TRUE(m_board->WaitConnected());
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST_P(TovelContract, ReadResults) {
    OpenWithBoard();
    std::uint8_t buffer[256] = {};
    // The sentinel shows whether a call touched count.
    std::uint32_t count = 0xDEADBEEF;
    // An idle board: time-out, count untouched.
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 10), TOVEL_TIMEOUT);
    EXPECT_EQ(count, 0xDEADBEEFu);
    // A transfer that fits.
    m_board->Send({9, 8, 7, 6, 5});
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 2000), TOVEL_SUCCESS);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 5),
              (std::vector<std::uint8_t>{9, 8, 7, 6, 5}));
    // More than the buffer holds: nothing written past the buffer, count untouched.
    count = 0xDEADBEEF;
    m_board->Send(Pattern(300));
    // The buffer has 17 bytes but the read is given 16; the last byte stays zero unless the read
    // wrote past its length.
    std::uint8_t small[17] = {};
    EXPECT_EQ(tovelRead(small, 16, &count, 2000), TOVEL_OVERFLOW);
    EXPECT_EQ(count, 0xDEADBEEFu);
    EXPECT_EQ(small[16], 0);
}

TEST_P(TovelContract, BoardPluggedAfterOpenArrivesAndItsRemovalIsNoticed) {
    // Opening succeeds without a board; the board arrives later through the library's hotplug
    // path.
    ASSERT_EQ(tovelOpen(kVendor, kProduct), TOVEL_SUCCESS);
    EXPECT_EQ(tovelIsConnected(), 0);
    m_board->Plug();
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 1);
    const std::thread::id notifyThread = Recorded().notifyThread;
    EXPECT_NE(notifyThread, std::this_thread::get_id());
    ASSERT_TRUE(m_board->WaitConnected());
    ASSERT_EQ(tovelListen(RecordData), TOVEL_SUCCESS);

    m_board->Unplug();
    ASSERT_TRUE(Eventually([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 0);
    // Detach is reported on the same thread as attach.
    EXPECT_EQ(Recorded().notifyThread, notifyThread);
    std::uint8_t byte = 0;
    // After removal the write fails at once instead of timing out.
    EXPECT_EQ(tovelWrite(&byte, 1, 100, nullptr), TOVEL_FAILURE);
    // The listener ended by itself or waits on a gone board; closing it joins and succeeds.
    EXPECT_EQ(tovelCloseListen(), TOVEL_SUCCESS);
}

TEST_P(TovelContract, RemovalInTheMiddleOfAWriteFails) {
    OpenWithBoard();
    m_board->SetStalled(true);
    const auto data = Pattern(4096);
    // No time-out per chunk: only the removal can end this write.
    auto write =
        std::async(std::launch::async, [&] { return tovelWrite(data.data(), 4096, 0, nullptr); });
    ASSERT_TRUE(m_board->WaitChunkHeld());
    // A chunk is held and the write has not returned yet, so the failure below can only come from
    // the removal.
    EXPECT_EQ(write.wait_for(0s), std::future_status::timeout);
    m_board->Unplug();
    ASSERT_EQ(write.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(write.get(), TOVEL_FAILURE);
}

// Open succeeds with no board present, but each call that needs the device fails, and the failed
// write reports no progress.
TEST_P(TovelContract, WithoutABoardEveryDeviceCallFails) {
    ASSERT_EQ(tovelOpen(kVendor, kProduct), TOVEL_SUCCESS);
    std::uint8_t buffer[8] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(tovelIsConnected(), 0);
    EXPECT_EQ(tovelWrite(buffer, 8, 100, RecordProgress), TOVEL_FAILURE);
    EXPECT_TRUE(Recorded().progress.empty());
    EXPECT_EQ(tovelRead(buffer, 8, &count, 10), TOVEL_FAILURE);
    EXPECT_EQ(tovelListen(RecordData), TOVEL_FAILURE);
    EXPECT_EQ(tovelResetPipe(), TOVEL_FAILURE);
    EXPECT_EQ(tovelResetDevice(), TOVEL_FAILURE);
}

TEST_P(TovelContract, ResetsSucceedOnAPresentBoard) {
    OpenWithBoard();
    // Both resets succeed on a board that is present.
    EXPECT_EQ(tovelResetPipe(), TOVEL_SUCCESS);
    EXPECT_EQ(tovelResetDevice(), TOVEL_SUCCESS);
}

}  // namespace deskmate::transport::test
