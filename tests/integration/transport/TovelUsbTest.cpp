// The libusb backend for real, without hardware: Debian's libusb talks usbfs to a mock board in a
// umockdev testbed. Runs under umockdev-wrapper.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <memory>
#include <numeric>

#include "MockUsbBoard.h"
#include "TovelHarness.h"
#include "tovel.h"

namespace deskmate::transport::test {
namespace {

constexpr std::uint16_t kVendor = 0x1335;
constexpr std::uint16_t kProduct = 0x1006;

class TovelUsbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!MockUsbBoard::InMockEnvironment()) GTEST_SKIP() << "needs umockdev-wrapper";
        // Unset so the library goes to the mock board through libusb rather than to a simulator
        // socket.
        unsetenv("TOVEL_SIMULATOR");
        Recorded().Reset();
        m_board = std::make_unique<MockUsbBoard>();
        tovelInit(RecordAttach, RecordDetach);
    }

    void TearDown() override {
        tovelCloseListen();
        tovelClose();
        tovelInit(nullptr, nullptr);
        m_board.reset();
    }

    void OpenWithBoard() {
        m_board->Plug();
        ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
        ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 1; }));
        EXPECT_EQ(tovelIsConnected(), 1);
        // The attach notification must come from a thread of the library's own, not from the
        // thread that called tovelOpen.
        EXPECT_NE(Recorded().notifyThread, std::this_thread::get_id());
    }

    std::unique_ptr<MockUsbBoard> m_board;
};

TEST_F(TovelUsbTest, BoardPresentAtOpenArrivesAndTakesAChunkedWrite) {
    OpenWithBoard();
    std::vector<std::uint8_t> data(130);
    std::iota(data.begin(), data.end(), 0);
    // 130 bytes go out as 64 + 64 + 2, with a report after each chunk of sent × 100 / 130: 49, 98
    // and 100.
    ASSERT_EQ(tovelWrite(data.data(), 130, 1000, RecordProgress), 0);
    EXPECT_EQ(Recorded().progress, (std::vector<std::int32_t>{49, 98, 100}));
    const auto chunks = m_board->OutTransfers();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], std::vector<std::uint8_t>(data.begin(), data.begin() + 64));
    EXPECT_EQ(chunks[1], std::vector<std::uint8_t>(data.begin() + 64, data.begin() + 128));
    EXPECT_EQ(chunks[2], std::vector<std::uint8_t>(data.begin() + 128, data.end()));
    EXPECT_EQ(tovelResetPipe(), 0);
    EXPECT_EQ(tovelResetDevice(), 0);
}

TEST_F(TovelUsbTest, BoardPluggedAfterOpenArrives) {
    ASSERT_EQ(tovelOpen(kVendor, kProduct), 0);
    EXPECT_EQ(tovelIsConnected(), 0);
    m_board->Plug();
    ASSERT_TRUE(WaitUntil([] { return Recorded().attaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 1);
}

TEST_F(TovelUsbTest, ReadTimesOutOnAnIdleBoardAndReturnsATransfer) {
    OpenWithBoard();
    std::uint8_t buffer[256] = {};
    // A sentinel count shows that a read ending in 2, the time-out here, leaves count untouched.
    std::uint32_t count = 0xDEADBEEF;
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 10), 2);
    EXPECT_EQ(count, 0xDEADBEEFu);
    m_board->Queue({1, 0, 0, 0, 11, 10});
    // The six queued bytes come back as one transfer, and buffer[5] checks the last of them.
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 2000), 0);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(buffer[5], 10);
    // A transfer larger than the buffer announced: 3, count untouched.
    count = 0xDEADBEEF;
    m_board->Queue(std::vector<std::uint8_t>(300, 1));
    EXPECT_EQ(tovelRead(buffer, sizeof buffer, &count, 2000), 3);
    EXPECT_EQ(count, 0xDEADBEEFu);
}

TEST_F(TovelUsbTest, WriteTimesOutOnAStalledBoard) {
    OpenWithBoard();
    m_board->SetStalled(true);
    std::uint8_t data[100] = {};
    // No chunk completes within the 50 ms limit, so the result is 2 and no progress is ever
    // reported.
    EXPECT_EQ(tovelWrite(data, sizeof data, 50, RecordProgress), 2);
    EXPECT_TRUE(Recorded().progress.empty());
}

TEST_F(TovelUsbTest, ListenerReadsUntilClosedAndRemovalIsNoticed) {
    OpenWithBoard();
    ASSERT_EQ(tovelListen(RecordData), 0);
    // Two transfers, a short one and a full 4096 bytes, must each reach the callback whole and in
    // order.
    m_board->Queue({1, 2, 3});
    m_board->Queue(std::vector<std::uint8_t>(4096, 7));
    ASSERT_TRUE(Recorded().WaitTransfers(2));
    const auto transfers = Recorded().Transfers();
    EXPECT_EQ(transfers[0], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(transfers[1].size(), 4096u);
    // Data callbacks run on the listener's thread, not on the test's.
    EXPECT_NE(Recorded().dataThread, std::this_thread::get_id());
    // Closing wakes the read that waits without a time-out.
    EXPECT_EQ(tovelCloseListen(), 0);

    ASSERT_EQ(tovelListen(RecordData), 0);
    m_board->Unplug();
    ASSERT_TRUE(WaitUntil([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 0);
    std::uint8_t byte = 0;
    // With the board gone, a write fails with 1 rather than timing out with 2.
    EXPECT_EQ(tovelWrite(&byte, 1, 100, nullptr), 1);
    EXPECT_EQ(tovelCloseListen(), 0);
}

TEST_F(TovelUsbTest, RemovalInTheMiddleOfAWriteFails) {
    OpenWithBoard();
    m_board->SetStalled(true);
    std::vector<std::uint8_t> data(4096);
    auto write =
        std::async(std::launch::async, [&] { return tovelWrite(data.data(), 4096, 0, nullptr); });
    EXPECT_EQ(write.wait_for(200ms), std::future_status::timeout);
    m_board->Unplug();
    ASSERT_EQ(write.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(write.get(), 1);
}

}  // namespace
}  // namespace deskmate::transport::test
