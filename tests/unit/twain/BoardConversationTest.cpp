// The data source's conversation with the board, through the board client and the scripted
// transport: the opening exchange, the scan commands each status asks for, the image, the stop
// key, bad packets and a board that floods the link while the window is busy.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "ScriptedTransport.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/ModelCodes.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"
#include "twain/BoardConversation.h"

namespace deskmate::twain {
namespace {

using Bytes = std::vector<std::uint8_t>;
using protocol::Code;
using protocol::ToByte;

constexpr SourceModel kR30{"VANTOR R-30 Series", "R30Img.bmp", "R-30",      "R-30 Series TWAIN",
                           "R-30 Series TWAIN",  "R30",        "R30Tw.ini", false};

struct Host : AcquisitionHost {
    std::vector<DibImage> images;
    int closeRequests = 0;
    void DeliverImage(DibImage image) override { images.push_back(std::move(image)); }
    void AnnounceTransferReady() override {}
    void RequestClose() override { ++closeRequests; }
    void SetCancelPending() override {}
    const SourceModel& Model() const override { return kR30; }
};

struct View : ConversationView {
    std::vector<std::string> messages;
    int shown = 0;
    int hidden = 0;
    int progress = -1;
    std::string status;
    void ShowMessage(const std::string& text, bool) override { messages.push_back(text); }
    void HideWindow() override { ++hidden; }
    void LayOutAndShow() override { ++shown; }
    void RefreshTexts() override {}
    void SetProgressVisible(bool) override {}
    void SetProgress(int percent) override { progress = percent; }
    void ShowStatus(const std::string& text) override { status = text; }
    void SetCloseEnabled(bool) override {}
};

QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "twain_unit_tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

class BoardConversationTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
    void Pump() { QCoreApplication::processEvents(); }

    // Start, the board's arrival and the answers to device information and versions.
    void Open() {
        conversation.Start();
        transport.Attach();
        Pump();
        ASSERT_EQ(transport.Codes(), std::vector<int>{ToByte(Code::DeviceInfo)});
        protocol::DeviceInfo info;
        info.modelCode = protocol::ToByte(protocol::ModelCode::R30);
        info.modelName = "R-30T";
        transport.Reply(ToByte(Code::DeviceInfo), protocol::EncodeDeviceInfo(info));
        Pump();
        transport.Reply(ToByte(Code::Versions), protocol::EncodeVersions({"V01.00", "IPL"}));
        Pump();
        transport.written.clear();
    }
    void Status(std::uint8_t state, std::uint8_t progress = 0, std::uint8_t error = 0) {
        transport.Reply(ToByte(Code::Status),
                        protocol::EncodeStatus({state, progress, error, 0, 0, 0}, false));
        Pump();
    }

    testing::ScriptedTransport transport;
    Host host;
    View view;
    LanguageTexts texts{kR30};
    BoardConversation conversation{host, view, texts, testing::ScriptedTransport::Api()};
};

TEST_F(BoardConversationTest, OpensListensAndAsksForDeviceInformationThenVersions) {
    conversation.Start();
    EXPECT_EQ(transport.opens, 1);
    transport.Attach();
    Pump();
    EXPECT_EQ(transport.reads, 1) << "what an earlier conversation left is drained first";
    EXPECT_EQ(transport.listens, 1);
    protocol::DeviceInfo info;
    info.modelCode = protocol::ToByte(protocol::ModelCode::WideR30);
    info.modelName = "R-30TLONGNAME";
    transport.Reply(ToByte(Code::DeviceInfo), protocol::EncodeDeviceInfo(info));
    Pump();
    transport.Reply(ToByte(Code::Versions), protocol::EncodeVersions({"V01.07", "IPL-1"}));
    Pump();
    // The first status is asked for with the versions' answer, not a poll period later.
    EXPECT_EQ(transport.Codes(), (std::vector<int>{1, 2, 10}));
    EXPECT_EQ(conversation.ModelName(), "R-30TLONG");
    EXPECT_EQ(conversation.Version(), "V01.07");
    EXPECT_EQ(view.shown, 1);
}

TEST_F(BoardConversationTest, EachStatusAsksForTheNextStepOfTheScan) {
    Open();
    Status(protocol::kStateBusy);
    Status(protocol::kStateStandby);
    Status(protocol::kStateScanPC, 40);
    Status(protocol::kStateTransImage, 100);
    Status(protocol::kStateTransImage, 100);  // asked once only
    // The start is followed by a status query at once (the second within the board's budget):
    // a board with nothing to scan is ready to send by then.
    EXPECT_EQ(transport.Codes(), (std::vector<int>{ToByte(Code::Key), ToByte(Code::StartScan),
                                                   ToByte(Code::Status), ToByte(Code::SendImage)}));
    EXPECT_EQ(transport.written.front(), protocol::BuildPacket(Code::Key, {0}));
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(BoardConversationTest, TheImageArrivesInTransfersAndIsDelivered) {
    Open();
    Status(protocol::kStateStandby);
    Status(protocol::kStateTransImage, 100);
    constexpr std::uint16_t kWidth = 2048, kHeight = 3;
    Bytes image(std::size_t{kWidth} * kHeight);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    Bytes header(protocol::kImageHeaderSize);
    protocol::BuildImageHeader(kHeight, kWidth, 0, image, header.data());
    transport.Deliver(header);
    for (std::size_t at = 0; at < image.size(); at += protocol::kMaxInTransfer) {
        const std::size_t n = std::min(protocol::kMaxInTransfer, image.size() - at);
        transport.Deliver(Bytes(image.begin() + at, image.begin() + at + n));
    }
    Pump();
    ASSERT_EQ(host.images.size(), 1u);
    EXPECT_EQ(host.images[0].Height(), kHeight);
    EXPECT_EQ(view.progress, 100);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(BoardConversationTest, CloseSendsTheStopKey) {
    Open();
    conversation.CloseClicked();
    EXPECT_EQ(transport.written, std::vector<Bytes>{protocol::BuildPacket(Code::Key, {0})});
}

// Close cancels: whether the board is still scanning or already sending, nothing is delivered,
// no new scan is started, and the manager is asked to close the source once the board is idle
// and the link clean.
class CancelledScan : public BoardConversationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelledScan, DeliversNothingAndEndsOnceTheBoardIsIdle) {
    const bool imageUnderWay = GetParam();
    Open();
    Status(protocol::kStateStandby);
    Status(protocol::kStateScanPC, 20);
    EXPECT_EQ(view.status, "Acquiring image from R-30T...  20% Completed.");
    constexpr std::uint16_t kWidth = 2048, kHeight = 3;  // a last transfer shorter than a full one
    Bytes image(std::size_t{kWidth} * kHeight, 0x5A);
    Bytes header(protocol::kImageHeaderSize);
    protocol::BuildImageHeader(kHeight, kWidth, 0, image, header.data());
    if (imageUnderWay) {
        Status(protocol::kStateTransImage, 100);
        transport.Deliver(header);
        transport.Deliver(Bytes(image.begin(), image.begin() + protocol::kMaxInTransfer));
        Pump();
    }
    transport.written.clear();

    conversation.CloseClicked();
    EXPECT_EQ(view.status, texts.Text("MsgStatusCancel"));
    // A scanning board is stopped; one already sending cannot take it back, and is not cut off.
    EXPECT_EQ(transport.written, imageUnderWay
                                     ? std::vector<Bytes>{}
                                     : std::vector<Bytes>{protocol::BuildPacket(Code::Key, {0})});
    if (imageUnderWay) {
        transport.Deliver(Bytes(image.begin() + protocol::kMaxInTransfer, image.end()));
        Pump();
    } else {
        Status(protocol::kStateScanPC, 30);  // asked before the stop key reached the board
        EXPECT_EQ(host.closeRequests, 0);
    }
    Status(protocol::kStateStandby);
    EXPECT_EQ(host.closeRequests, 1);
    EXPECT_TRUE(host.images.empty());
    EXPECT_TRUE(view.messages.empty());
    for (int code : transport.Codes()) {
        EXPECT_NE(code, ToByte(Code::StartScan));
        EXPECT_NE(code, ToByte(Code::SendImage));
    }
    conversation.CloseClicked();  // once is enough
    EXPECT_EQ(host.closeRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelledScan, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WhileTheImageArrives" : "WhileTheBoardScans";
});

TEST_F(BoardConversationTest, BadPacketsEndTheAcquisitionWithOneMessage) {
    Open();
    Bytes bad = protocol::BuildPacket(Code::Status, {1, 0, 0, 0, 0, 0});
    ++bad[4];
    transport.Deliver(bad);
    transport.Deliver(Bytes{1, 0, 0});
    Pump();
    EXPECT_EQ(view.messages, std::vector<std::string>{texts.Text("MsgReceiveBadPkt")});
}

// A board that keeps sending full transfers while the window's thread is busy: what waits for
// the window stays bounded, and the drop ends the acquisition as a bad packet.
TEST_F(BoardConversationTest, AFloodWhileTheWindowIsBusyIsBoundedAndReported) {
    Open();
    const Bytes full = protocol::BuildPacket(ToByte(Code::Versions), Bytes(4091, 'V'));
    for (int i = 0; i < 2000; ++i) transport.Deliver(full);
    Pump();
    EXPECT_EQ(view.messages, std::vector<std::string>{texts.Text("MsgReceiveBadPkt")});
    EXPECT_LE(view.shown, 1 + static_cast<int>(client::Backlog::kDefaultLimit / 4091));
}

TEST_F(BoardConversationTest, AFailedWriteHidesTheWindowAndArmsTheRetryOnce) {
    conversation.Start();
    transport.writeResults = {1};
    transport.Attach();
    Pump();
    EXPECT_EQ(view.hidden, 1);
    EXPECT_TRUE(view.messages.empty()) << "the first failure only arms the retry";
}

}  // namespace
}  // namespace deskmate::twain
