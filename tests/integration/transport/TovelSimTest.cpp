// The library against the in-process board simulator: whole conversations as a client has them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"
#include "TovelHarness.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "sim/BoardSimulator.h"
#include "tovel.h"

namespace deskmate::transport::test {
namespace {

using protocol::Code;
using sim::Direction;

class TovelSimTest : public ::testing::Test {
  protected:
    // The simulator is started on the socket that TOVEL_SIMULATOR names before the library opens,
    // so the board is present at open and exactly one attach is awaited. The listener comes last,
    // so every reply the board sends reaches RecordData and NextReply can count from index 0.
    void SetUp() override {
        const std::string socket = m_dir.File("board.sock");
        setenv("TOVEL_SIMULATOR", socket.c_str(), 1);
        Recorded().Reset();
        m_board = std::make_unique<sim::BoardSimulator>(*sim::BoardModel::ForName("R-30T"));
        m_board->SetTimings(sim::BoardTimings::Uniform(5ms));
        ASSERT_TRUE(m_board->Start(socket));
        tovelInit(RecordAttach, RecordDetach);
        ASSERT_EQ(tovelOpen(protocol::kVendorId, protocol::kProductId), 0);
        ASSERT_TRUE(Eventually([] { return Recorded().attaches == 1; }));
        ASSERT_EQ(tovelListen(RecordData), 0);
    }

    void TearDown() override {
        tovelCloseListen();
        tovelClose();
        tovelInit(nullptr, nullptr);
        m_board.reset();
    }

    // A write result of 0 is success. A failed ASSERT here ends only this helper, so the test goes
    // on and its later waits fail instead.
    static void Send(const std::vector<std::uint8_t>& packet) {
        ASSERT_EQ(
            tovelWrite(packet.data(), static_cast<std::uint32_t>(packet.size()), 1000, nullptr), 0);
    }

    // The next reply handed to the data callback, checked as the main application checks one.
    static protocol::PacketView NextReply(std::size_t index, std::vector<std::uint8_t>* storage) {
        // Waits for index + 1 transfers. If that times out, the EXPECT records it and a default
        // view comes back, so the caller's checks fail rather than reading past the end. The bytes
        // are copied into the caller's storage before CheckPacket, so they live as long as the
        // caller keeps it.
        EXPECT_TRUE(Recorded().WaitTransfers(index + 1));
        const auto transfers = Recorded().Transfers();
        protocol::PacketView view;
        if (transfers.size() > index) {
            *storage = transfers[index];
            EXPECT_EQ(protocol::CheckPacket(*storage, &view), protocol::PacketCheck::Good);
        }
        return view;
    }

    deskmate::testing::TempDir m_dir;
    std::unique_ptr<sim::BoardSimulator> m_board;
};

TEST_F(TovelSimTest, CommandArrivesWholeAndItsReplyComesBackAsOneTransfer) {
    // Only packets recorded from this count on are searched, so an earlier packet with the same
    // code cannot satisfy the wait.
    const std::size_t from = m_board->RecordCount();
    Send(protocol::BuildPacket(Code::ColorMode, {0}));
    const auto command =
        m_board->WaitForPacket(Direction::HostToBoard, Code::ColorMode, kHangGuard, from);
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->good);
    std::vector<std::uint8_t> reply;
    const protocol::PacketView view = NextReply(0, &reply);
    EXPECT_EQ(view.code, static_cast<std::uint8_t>(Code::ColorMode));
    EXPECT_EQ(view.Param(0), 0);
}

TEST_F(TovelSimTest, HeaderFooterBlockGoesOutIn4609ChunksAndIsAccepted) {
    std::vector<std::uint8_t> block(protocol::kHeaderFooterBlockSize);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    const auto packet = protocol::BuildPacket(static_cast<std::uint8_t>(Code::DataBlock), block);
    ASSERT_EQ(packet.size(), 294918u);
    // Chunks are 64 bytes: 294918 = 4608 × 64 + 6, which makes 4609 chunks and one progress report
    // each. A report is bytes sent × 100 / total in integer division, so the first is 0 and only
    // the last reaches 100.
    ASSERT_EQ(tovelWrite(packet.data(), 294918, 1000, RecordProgress), 0);
    const auto progress = Recorded().progress;
    ASSERT_EQ(progress.size(), 4609u);
    EXPECT_EQ(progress.front(), 0);  // 64 * 100 / 294918
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    std::vector<std::uint8_t> reply;
    const protocol::PacketView view = NextReply(0, &reply);
    EXPECT_EQ(view.code, static_cast<std::uint8_t>(Code::DataBlock));
    EXPECT_EQ(view.Param(0), protocol::kReplyAccepted);
    EXPECT_EQ(m_board->HeaderFooterBlock(), block);
}

TEST_F(TovelSimTest, ImagePacketArrivesAsTheBoardSplitsIt) {
    Send(protocol::BuildPacket(Code::StartScan));
    // The image is only asked for once the simulator has reached the image-transfer state.
    ASSERT_TRUE(Eventually([&] { return m_board->State() == protocol::kStateTransImage; }));
    const auto expected = m_board->ExpectedImage();
    Send(protocol::BuildPacket(Code::SendImage));
    const std::size_t total = protocol::kImageHeaderSize + expected.bytes.size();
    // The number of transfers is not known ahead, so the wait sums their sizes until the header
    // and every image byte have arrived.
    ASSERT_TRUE(Eventually([&] {
        std::size_t received = 0;
        for (const auto& transfer : Recorded().Transfers()) received += transfer.size();
        return received >= total;
    }));
    const auto transfers = Recorded().Transfers();
    ASSERT_GE(transfers.size(), 2u);
    EXPECT_EQ(transfers.front().size(), protocol::kImageHeaderSize);
    std::vector<std::uint8_t> image;
    for (std::size_t i = 1; i < transfers.size(); ++i) {
        if (i + 1 < transfers.size())
            EXPECT_EQ(transfers[i].size(), 4096u) << i;
        else
            EXPECT_LT(transfers[i].size(), 4096u);
        image.insert(image.end(), transfers[i].begin(), transfers[i].end());
    }
    EXPECT_EQ(protocol::ReadLe16(transfers.front().data() + 6), expected.height);
    EXPECT_EQ(protocol::ReadLe16(transfers.front().data() + 8), expected.width);
    EXPECT_TRUE(image == expected.bytes);
}

TEST_F(TovelSimTest, UnplugAndReplugOfTheSimulatedBoard) {
    m_board->Unplug();
    ASSERT_TRUE(Eventually([] { return Recorded().detaches == 1; }));
    EXPECT_EQ(tovelIsConnected(), 0);
    EXPECT_EQ(tovelCloseListen(), 0);

    m_board->Replug();
    // The count reads 2 because the recorder was reset before the open in SetUp counted the first
    // arrival.
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 2; }));
    EXPECT_EQ(tovelIsConnected(), 1);
    ASSERT_EQ(tovelListen(RecordData), 0);
    Send(protocol::BuildPacket(Code::Density, {0}));
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(NextReply(0, &reply).code, static_cast<std::uint8_t>(Code::Density));
}

TEST_F(TovelSimTest, ClosedLinkIsFreeForTheNextHolder) {
    // The application lets go of the board for a scan and the data source opens it, in turn.
    ASSERT_EQ(tovelCloseListen(), 0);
    // After a full close and reopen the attach is reported again, the second since SetUp's reset,
    // and a new listener has to be started for the reply to be recorded.
    ASSERT_EQ(tovelClose(), 0);
    ASSERT_EQ(tovelOpen(protocol::kVendorId, protocol::kProductId), 0);
    ASSERT_TRUE(Eventually([] { return Recorded().attaches == 2; }));
    ASSERT_EQ(tovelListen(RecordData), 0);
    Send(protocol::BuildPacket(Code::Status));
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(NextReply(0, &reply).code, static_cast<std::uint8_t>(Code::Status));
}

}  // namespace
}  // namespace deskmate::transport::test
