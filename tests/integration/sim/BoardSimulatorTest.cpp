/*
 * Drives the board simulator over its socket with a raw host client, with no Qt application in
 * between. Each test calls Boot first, because the simulator and the host connection exist only
 * after it. The tests send built packets and check the replies with CheckPacket and the protocol
 * decoders. The helpers stack: Ask checks one round trip, StatusState and WaitForState poll the
 * state byte through it, and ScanToHost chains StartScan, a wait for the transfer state and
 * SendImage into the ImageReceiver that writes into the fixture's buffer. Faults, update mode,
 * link pace and unplugging are set directly on the simulator between requests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Eventually.h"
#include "SimClient.h"
#include "TempDir.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "sim/SheetImage.h"

using namespace deskmate;
using namespace std::chrono_literals;
using protocol::BuildPacket;
using protocol::Code;
using protocol::ToByte;
using sim::test::Bytes;

namespace {

// Starts one simulated board on a socket of its own with a connected raw host.
class SimTest : public ::testing::Test {
  protected:
    // Works on a copy of the named model and sets its timings and layout. A modelCode of 0 keeps
    // the model's own code. rotatedLayout is always overwritten, so the default false clears any
    // rotation the model had.
    void Boot(const std::string& model,
              sim::BoardTimings timings = sim::BoardTimings::Uniform(100ms),
              std::uint8_t modelCode = 0, bool rotated = false) {
        // An unknown model name stops the test here, with the name in the message.
        auto m = sim::BoardModel::ForName(model);
        ASSERT_TRUE(m) << model;
        m->timings = timings;
        if (modelCode) m->modelCode = modelCode;
        m->rotatedLayout = rotated;
        board = std::make_unique<sim::BoardSimulator>(*m);
        std::string error;
        ASSERT_TRUE(board->Start(socketPath, &error)) << error;
        ASSERT_TRUE(host.Connect(socketPath));
    }

    // Sends a command and checks that the reply is a good packet of the same code.
    protocol::PacketView Ask(Code code, std::initializer_list<std::uint8_t> params = {}) {
        // Keeps the sent packet, then the reply, in the member `last`, and the returned view is
        // checked from it.
        last = BuildPacket(code, params);
        auto reply = host.Ask(last);
        EXPECT_TRUE(reply) << protocol::CodeName(ToByte(code)) << ": no reply";
        // After the missing reply has been recorded, an empty view comes back so the calling test
        // can go on to its next check.
        if (!reply) return {};
        last = *reply;
        protocol::PacketView view;
        EXPECT_EQ(protocol::CheckPacket(last, &view), protocol::PacketCheck::Good);
        EXPECT_EQ(view.code, ToByte(code));
        return view;
    }

    std::uint8_t StatusState() { return Ask(Code::Status).Param(0, 0xEE); }

    // Asks for the status (as the data sources do, only more often) until the board reports
    // `state`.
    bool WaitForState(std::uint8_t state) {
        // Each attempt is a full Status round trip, so polling also adds host-to-board records on
        // the simulator.
        return deskmate::testing::Eventually([&] { return StatusState() == state; });
    }

    // The whole scan (not on the V-8): start, wait for the transfer state, fetch the image.
    protocol::ImageReceiver::Status ScanToHost() {
        // The short-circuit skips the image request when a send fails or the board never reaches
        // state 16. Idle then comes back, and any Complete or BadChecksum expectation fails.
        // ScanToPcDeliversTheSheet waits for 17 instead when the model is V-8.
        if (!host.Send(BuildPacket(Code::StartScan)) || !WaitForState(16) ||
            !host.Send(BuildPacket(Code::SendImage)))
            return protocol::ImageReceiver::Status::Idle;
        // The image arrives into `receiver`, which writes into `buffer`.
        return host.ReceiveImage(receiver);
    }

    deskmate::testing::TempDir dir;
    // Members initialise in declaration order, so `dir` must come before this line, which calls
    // File on it.
    std::string socketPath = dir.File("board.sock");
    Bytes buffer = Bytes(9945088);
    // The receiver is handed `buffer` at construction, so `buffer` must be declared above it;
    // swapped, the receiver would get an unconstructed vector.
    protocol::ImageReceiver receiver{buffer};
    std::unique_ptr<sim::BoardSimulator> board;
    sim::test::SimClient host;
    Bytes last;
};

TEST_F(SimTest, HelloNamesTheBoardsUsbIdentity) {
    Boot("R-30T");
    const auto hello = protocol::ParseHello(host.hello);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->vendorId, 0x1335);
    EXPECT_EQ(hello->productId, 0x1006);
    EXPECT_TRUE(board->HostConnected());

    // An empty OUT transfer (a zero-length write) is no packet and no hang-up.
    ASSERT_TRUE(host.Send({}));
    // Sent right after the empty write, so a good reply here shows the link survived it.
    const auto info = Ask(Code::DeviceInfo);
    EXPECT_EQ(info.Param(0), 0x53);
    // The model name is read from param 15 as a terminated string.
    EXPECT_STREQ(reinterpret_cast<const char*>(info.params.data() + 15), "R-30T");
    const auto versions = Ask(Code::Versions);
    EXPECT_STREQ(reinterpret_cast<const char*>(versions.params.data()), "V10.02");
    // The IPL string starts at param 7, right after the six characters of the firmware string and
    // its terminator.
    EXPECT_STREQ(reinterpret_cast<const char*>(versions.params.data() + 7), "IPL-V1.03");
}

TEST_F(SimTest, SettingsAreSetAndReadBack) {
    Boot("R-30T");
    struct Case {
        Code code;
        std::uint8_t value;
        std::uint8_t expected;  // what the board keeps
    };
    const Case cases[] = {
        {Code::ColorMode, 0, 0},       {Code::Density, 1, 1},    {Code::ImageFileType, 2, 2},
        {Code::TimeStampFormat, 2, 2}, {Code::Resolution, 1, 1}, {Code::EraseReminder, 1, 1},
        {Code::Density, 7, 1},       // out of range: unchanged
        {Code::PaperSize, 0xFC, 0},  // a special value is never a setting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(protocol::CodeName(ToByte(c.code)));
        // The set reply has length 2 and echoes what the board kept, not what was sent. So the
        // Density row with 7 reads back the 1 set two rows earlier.
        const auto set = Ask(c.code, {c.value});
        EXPECT_EQ(set.length, 2u);
        EXPECT_EQ(set.Param(0), c.expected);
        // A bare Ask with no parameter is the read form; the value is checked over the link and
        // again in the simulator itself.
        EXPECT_EQ(Ask(c.code).Param(0), c.expected);
        EXPECT_EQ(board->Setting(c.code), c.expected);
    }

    // The clock: 2013-07-04 10:05 comes back as set (seconds start at 0, so the minute holds).
    ASSERT_TRUE(host.Send(protocol::BuildDateTimeCommand(2013, 7, 4, 10, 5)));
    // The clock command comes from its own builder, so its reply is read raw instead of through
    // Ask. Its six params are the year as two little-endian bytes, then month, day, hour and
    // minute.
    auto reply = host.Receive();
    ASSERT_TRUE(reply);
    protocol::PacketView clock;
    ASSERT_EQ(protocol::CheckPacket(*reply, &clock), protocol::PacketCheck::Good);
    EXPECT_EQ(Bytes(clock.params.begin(), clock.params.end()), (Bytes{0xDD, 0x07, 7, 4, 10, 5}));
}

TEST_F(SimTest, MonochromeModelRefusesColour) {
    Boot("R-30U");
    EXPECT_EQ(Ask(Code::ColorProhibition).Param(0), 2);
    EXPECT_EQ(Ask(Code::ColorMode, {1}).Param(0), 0);
    EXPECT_EQ(Ask(Code::Key, {4}).Param(0), 4);  // the colour key is taken but does nothing
    EXPECT_EQ(Ask(Code::ColorMode).Param(0), 0);
}

// modelCode replaces the model's code only when non-zero; rotated sets the layout flag Boot passes
// on.
struct ScanCase {
    const char* model;
    bool colour;
    std::uint8_t modelCode;
    bool rotated;
};

// Lets gtest print a case as its model and mode in failure messages instead of raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.model << (c.colour ? " colour" : " grey");
}

class ScanTest : public SimTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, ScanToPcDeliversTheSheet) {
    const ScanCase& c = GetParam();
    auto timings = sim::BoardTimings::Uniform(100ms);
    // A 1.5 s scan against 100 ms steps keeps the board in the scanning state long enough for the
    // status asked right after StartScan to see it.
    timings.scan = 1500ms;
    Boot(c.model, timings, c.modelCode, c.rotated);
    const bool v8 = std::string(c.model) == "V-8";
    Ask(Code::ColorMode, {c.colour ? std::uint8_t{1} : std::uint8_t{0}});
    ASSERT_EQ(StatusState(), 1);

    // Start: no reply; the board scans (15; V-8 16), then waits for the host (16; V-8 17).
    const std::size_t from = board->RecordCount();
    ASSERT_TRUE(host.Send(BuildPacket(Code::StartScan)));
    ASSERT_TRUE(board->WaitForPacket(sim::Direction::HostToBoard, Code::StartScan, 5s, from));
    EXPECT_EQ(StatusState(), v8 ? 16 : 15);
    ASSERT_TRUE(WaitForState(v8 ? 17 : 16));

    ASSERT_TRUE(host.Send(BuildPacket(Code::SendImage)));
    std::vector<std::size_t> sizes;
    const auto status = host.ReceiveImage(receiver, &sizes);
    ASSERT_FALSE(sizes.empty());
    // Exactly one IN transfer may be shorter than kMaxInTransfer; if the final one were also full,
    // the count would equal the size and the check would fail.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), protocol::kMaxInTransfer),
              static_cast<std::ptrdiff_t>(sizes.size() - 1))
        << "full transfers, then the rest";
    ASSERT_EQ(status, protocol::ImageReceiver::Status::Complete);
    EXPECT_EQ(receiver.Header().IsColor(), c.colour);

    const auto expected = board->ExpectedImage();
    EXPECT_EQ(receiver.Header().height, expected.height);
    EXPECT_EQ(receiver.Header().width, expected.width);
    const Bytes image(receiver.Image().begin(), receiver.Image().end());
    ASSERT_TRUE(image == expected.bytes);

    // The generated drawing has ink on it (a blank sheet would prove nothing below).
    const auto ink =
        std::count_if(image.begin(), image.end(), [](std::uint8_t b) { return b < 0x80; });
    // More than one byte in 200 must be dark; a 10,000-byte image needs over 50 bytes below 0x80.
    EXPECT_GT(ink, static_cast<std::ptrdiff_t>(image.size() / 200));

    // And the bytes are the sheet itself, laid out as the model sends it.
    const QImage sheet = board->Sheet();
    ASSERT_EQ(image.size(), static_cast<std::size_t>(sheet.width()) * sheet.height());
    auto encode = [&](QRgb px) { return c.colour ? sim::Colour332Byte(px) : sim::GreyByte(px); };
    for (int y = 0; y < sheet.height(); y += 97) {
        for (int x = 0; x < sheet.width(); x += 89) {
            // For a V-8 that is not rotated, the bytes run column by column, each column
            // bottom-up. Pixel (x, y) sits at x·height + (height−1−y); with height 100, (2, 0) is
            // byte 299. Every other case is row-major, top line first.
            const std::size_t at = v8 && !c.rotated
                                       ? static_cast<std::size_t>(x) * sheet.height() +
                                             static_cast<std::size_t>(sheet.height() - 1 - y)
                                       : static_cast<std::size_t>(y) * sheet.width() + x;
            ASSERT_EQ(image[at], encode(sheet.pixel(x, y))) << x << "," << y;
        }
    }
    EXPECT_EQ(StatusState(), 1);  // ready for the next scan
}

INSTANTIATE_TEST_SUITE_P(Models, ScanTest,
                         ::testing::Values(ScanCase{"R-30T", false, 0, false},
                                           ScanCase{"R-35", true, 0x57, false},
                                           ScanCase{"V-8", false, 0, false},
                                           ScanCase{"V-8", true, 0, true}),
                         [](const auto& info) {
                             // Gtest parameter names allow only letters, digits and underscores,
                             // so the dash is dropped. The colour, rotated V-8 case becomes
                             // V8ColourRotated.
                             std::string name = info.param.model;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + (info.param.colour ? "Colour" : "Grey") +
                                    (info.param.rotated ? "Rotated" : "");
                         });

TEST_F(SimTest, FirmwareUpdateMode) {
    Boot("T-30T");
    const Bytes start = [] {
        const std::string name = "BOARD_V0123.mot";
        Bytes p(name.begin(), name.end());
        p.insert(p.end(), {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x53});  // 256 bytes
        return BuildPacket(ToByte(Code::FirmwareStart), p);
    }();
    // Byte 6 of the raw reply holds the result; outside update mode the start is refused.
    auto refused = host.Ask(start);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)[6], protocol::kReplyRefused) << "not in update mode";

    // In update mode ordinary commands are refused too: DeviceInfo shrinks to a length-2 reply
    // carrying the refusal, and keys are refused.
    board->SetUpdateMode(true);
    EXPECT_EQ(StatusState(), protocol::kStateFirmwareUpdate);
    const auto info = Ask(Code::DeviceInfo);
    EXPECT_EQ(info.length, 2u);
    EXPECT_EQ(info.Param(0), protocol::kReplyRefused);
    EXPECT_EQ(Ask(Code::Key, {6}).Param(0), protocol::kReplyRefused);

    auto accepted = host.Ask(start);
    ASSERT_TRUE(accepted);
    EXPECT_NE((*accepted)[6], protocol::kReplyRefused);

    // Since 31 is odd, i·31 mod 256 gives all 256 byte values once (i = 9 gives 23), so a dropped
    // or shifted byte shows in the final comparison.
    Bytes firmware(256);
    for (std::size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<std::uint8_t>(i * 31);
    ASSERT_TRUE(host.Send(BuildPacket(ToByte(Code::FirmwareData), firmware)));
    std::vector<std::pair<int, int>> reports;
    // The loop ends only on the exact pair (3, 100); if reports stop early, Receive times out and
    // the assert names how many had arrived.
    while (reports.empty() || reports.back() != std::pair{3, 100}) {
        const auto report = host.Receive();
        ASSERT_TRUE(report) << "progress stopped after " << reports.size() << " reports";
        protocol::PacketView view;
        ASSERT_EQ(protocol::CheckPacket(*report, &view), protocol::PacketCheck::Good);
        ASSERT_EQ(view.code, ToByte(Code::FirmwareProgress));
        ASSERT_EQ(view.length, 3u);
        reports.emplace_back(view.Param(0), view.Param(1));
    }
    // Pairs compare first element first, so the sorted check means the first param never goes
    // back, and the second never goes back while the first stays the same.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.front().first, 0);
    EXPECT_EQ(board->Firmware(), firmware);
}

TEST_F(SimTest, KeysMoveTheBoardThroughItsStates) {
    // Steps of 300 ms leave the intermediate states visible to a status asked right after each
    // key.
    auto timings = sim::BoardTimings::Uniform(300ms);
    Boot("R-35", timings);
    // Colour (key 2) toggles the setting; print (8) runs state 2 and comes back to ready.
    EXPECT_EQ(Ask(Code::Key, {2}).Param(0), 2);
    EXPECT_EQ(Ask(Code::ColorMode).Param(0), 0);
    Ask(Code::Key, {8});
    EXPECT_EQ(StatusState(), protocol::kStateScanPrint);
    EXPECT_TRUE(WaitForState(1));

    // Page forward (6): the sheet moves (22) towards page 2 in P8, settles (29), then ready.
    Ask(Code::Key, {6});
    // Params 6 and 8 of the status are read as the current and the target page: 1 and 2 while
    // moving, and 6 reads 2 once settled.
    const auto moving = Ask(Code::Status);
    EXPECT_EQ(moving.Param(0), protocol::kStatePageMove);
    EXPECT_EQ(moving.Param(6), 1);
    EXPECT_EQ(moving.Param(8), 2);
    EXPECT_TRUE(WaitForState(1));
    EXPECT_EQ(Ask(Code::Status).Param(6), 2);
    EXPECT_EQ(board->Page(), 2);

    // Stop (0) ends a print at once.
    Ask(Code::Key, {8});
    Ask(Code::Key, {0});
    EXPECT_EQ(StatusState(), 1);
}

TEST_F(SimTest, BlocksAreStoredEchoedOrRefused) {
    Boot("R-30L");
    Bytes security(40);
    for (std::size_t i = 0; i < security.size(); ++i)
        security[i] = static_cast<std::uint8_t>(0xA0 + i);
    // The security block comes back as a byte-for-byte echo of the whole packet.
    const Bytes securityPacket = BuildPacket(ToByte(Code::SecurityBlock), security);
    EXPECT_EQ(host.Ask(securityPacket), securityPacket);

    const Bytes headerFooter(protocol::kHeaderFooterBlockSize, 0x5C);
    EXPECT_EQ(host.Ask(BuildPacket(ToByte(Code::DataBlock), headerFooter))->at(6),
              protocol::kReplyAccepted);
    EXPECT_EQ(board->HeaderFooterBlock(), headerFooter);

    // A block of kFactoryResetBlockSize that starts with the four-byte tag clears the stored
    // header/footer block instead of being stored.
    Bytes reset(protocol::kFactoryResetBlockSize, 0);
    std::memcpy(reset.data(), "LSHF", 4);
    EXPECT_EQ(host.Ask(BuildPacket(ToByte(Code::DataBlock), reset))->at(6),
              protocol::kReplyAccepted);
    EXPECT_TRUE(board->HeaderFooterBlock().empty());

    // A 100-byte block matches neither accepted size and fails.
    EXPECT_EQ(host.Ask(BuildPacket(ToByte(Code::DataBlock), Bytes(100)))->at(6),
              protocol::kReplyFailed);
    board->InjectFault(sim::Fault::BlockFailed);
    EXPECT_EQ(host.Ask(BuildPacket(ToByte(Code::DataBlock), headerFooter))->at(6),
              protocol::kReplyFailed);
    // Still empty, because the reset above cleared the block and the injected failure stored
    // nothing.
    EXPECT_TRUE(board->HeaderFooterBlock().empty());
}

TEST_F(SimTest, InjectedReplyFaults) {
    Boot("R-30T");
    struct Case {
        sim::Fault fault;
        protocol::PacketCheck check;
    };
    for (const Case& c : {Case{sim::Fault::BadChecksum, protocol::PacketCheck::BadChecksum},
                          Case{sim::Fault::WrongLength, protocol::PacketCheck::LengthMismatch}}) {
        // Each injected fault spoils just the next reply, which the loop then checks.
        board->InjectFault(c.fault);
        const auto reply = host.Ask(BuildPacket(Code::Status));
        ASSERT_TRUE(reply) << sim::FaultName(c.fault);
        EXPECT_EQ(protocol::CheckPacket(*reply), c.check) << sim::FaultName(c.fault);
    }

    // Targeted at Density alone, once; the Status ask before it shows other codes still pass.
    board->InjectFault(sim::Fault::Refuse, 1, ToByte(Code::Density));
    EXPECT_EQ(Ask(Code::Status).Param(0), 1);  // other codes are not affected
    EXPECT_EQ(Ask(Code::Density).Param(0), protocol::kReplyRefused);

    board->InjectFault(sim::Fault::Stall);
    ASSERT_TRUE(host.Send(BuildPacket(Code::Status)));
    EXPECT_FALSE(host.Receive(300ms));
    EXPECT_EQ(StatusState(), 1);  // one reply lost, then answering again

    // A command with a bad checksum is ignored by the board.
    Bytes bad = BuildPacket(Code::Status);
    // Changing a byte after BuildPacket computed the checksum makes the command fail its check.
    // The board still records it, with good false, and sends no reply.
    ++bad[4];
    const std::size_t from = board->RecordCount();
    ASSERT_TRUE(host.Send(bad));
    const auto record = board->WaitForPacket(sim::Direction::HostToBoard, Code::Status, 5s, from);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->good);
    EXPECT_FALSE(host.Receive(200ms));
}

TEST_F(SimTest, StoppedReadingHoldsCommandsOnTheLinkUntilCleared) {
    Boot("R-30T");
    // The board leaves the command unread on the socket, so no record appears until the fault is
    // cleared. Then it reads the queued Status and answers it, with the code at byte 5.
    board->InjectFault(sim::Fault::StopReading);
    const std::size_t from = board->RecordCount();
    ASSERT_TRUE(host.Send(BuildPacket(Code::Status)));
    EXPECT_FALSE(host.Receive(300ms));
    EXPECT_EQ(board->RecordCount(), from);
    board->ClearFault(sim::Fault::StopReading);
    const auto reply = host.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at(5), ToByte(Code::Status));
}

TEST_F(SimTest, CorruptImageFailsTheChecksum) {
    // Short 20 ms steps keep ScanToHost quick; the receiver itself detects the corrupted image
    // through its checksum.
    Boot("R-30T", sim::BoardTimings::Uniform(20ms));
    board->InjectFault(sim::Fault::CorruptImage);
    EXPECT_EQ(ScanToHost(), protocol::ImageReceiver::Status::BadChecksum);
}

TEST_F(SimTest, T30ScanCarriesThePrintedStrips) {
    Boot("T-30T", sim::BoardTimings::Uniform(20ms));
    // A header/footer block as the designer writes it: the record, a red header strip and a
    // blue footer strip.
    Bytes block(protocol::kHeaderFooterBlockSize, 0);
    std::memcpy(block.data(), "LSHF", 4);
    // The two little-endian offsets at bytes 25 and 29 place the strips. The header fill runs from
    // 256 to 210,256, below the footer's 212,992, so they never overlap.
    protocol::WriteLe32(&block[25], 256);
    protocol::WriteLe32(&block[29], 212992);
    std::fill_n(block.begin() + 256, 1500 * 140, 0xE0);
    std::fill_n(block.begin() + 212992, 1500 * 50, 0x03);
    EXPECT_EQ(host.Ask(BuildPacket(ToByte(Code::DataBlock), block))->at(6),
              protocol::kReplyAccepted);
    Ask(Code::ColorMode, {1});

    const auto bands = Ask(Code::CaptureBands);
    ASSERT_EQ(bands.length, 9u);
    // The header height is read from param 0 and the footer from param 4, each as 16 bits
    // little-endian. 1500 × 140 bytes of header fill become a 140-line band.
    const int header = protocol::ReadLe16(bands.params.data());
    const int footer = protocol::ReadLe16(bands.params.data() + 4);
    EXPECT_EQ(header, 140);
    EXPECT_EQ(footer, 50);

    ASSERT_EQ(ScanToHost(), protocol::ImageReceiver::Status::Complete);
    const int w = receiver.Header().width;
    const int h = receiver.Header().height;
    // The image is header lines, the sheet, then footer lines; a sheet of H lines comes back H +
    // 190 tall.
    ASSERT_EQ(h, board->Sheet().height() + header + footer);
    const auto image = receiver.Image();
    auto row = [&](int y) { return image.subspan(static_cast<std::size_t>(y) * w, w); };
    for (int y : {0, header - 1})
        EXPECT_EQ(std::count(row(y).begin(), row(y).end(), 0xE0), w) << "header row " << y;
    for (int y : {h - footer, h - 1})
        EXPECT_EQ(std::count(row(y).begin(), row(y).end(), 0x03), w) << "footer row " << y;
    EXPECT_LT(std::count(row(header).begin(), row(header).end(), 0xE0), w) << "the sheet follows";

    // Without header/footer printing the image is the sheet alone.
    Ask(Code::HeaderFooterPrinting, {0});
    EXPECT_EQ(board->ExpectedImage().height, board->Sheet().height());
}

TEST_F(SimTest, PacedLinkTakesAtLeastTheImagesTimeOnTheWire) {
    Boot("R-30T", sim::BoardTimings::Uniform(10ms));
    // Pace is bytes per second here, as the bound below shows: at 8,000,000, a 1,000,000-byte
    // image needs at least 125,000 µs.
    constexpr std::uint64_t kPace = 8'000'000;  // eight times full speed: the test stays short
    board->SetLinkPace(kPace);
    EXPECT_EQ(board->LinkPace(), kPace);
    const std::size_t bytes = board->ExpectedImage().bytes.size();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ScanToHost(), protocol::ImageReceiver::Status::Complete);
    const auto took = std::chrono::steady_clock::now() - started;
    // A lower bound only: a busy machine makes any link slower, never faster.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(took).count(),
              std::int64_t(bytes * 1'000'000 / kPace));
    EXPECT_TRUE(Bytes(receiver.Image().begin(), receiver.Image().end()) ==
                board->ExpectedImage().bytes);

    // Back to unlimited, the link carries commands as before.
    board->SetLinkPace(0);
    EXPECT_EQ(board->LinkPace(), 0u);
    EXPECT_EQ(StatusState(), 1);
}

TEST_F(SimTest, UnplugAndReplug) {
    Boot("R-30T");
    board->SetSetting(Code::Density, 1);
    // Unplugging closes the host's link, which Receive reports through `closed`, and stops
    // listening, so a fresh connect fails.
    board->Unplug();
    bool closed = false;
    EXPECT_FALSE(host.Receive(5s, &closed));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(board->HostConnected());
    sim::test::SimClient other;
    EXPECT_FALSE(other.Connect(socketPath)) << "no listening socket while unplugged";

    board->Replug();
    ASSERT_TRUE(host.Connect(socketPath));
    EXPECT_TRUE(protocol::ParseHello(host.hello));
    // Replug listens again and keeps the settings made before the unplug.
    EXPECT_EQ(Ask(Code::Density).Param(0), 1) << "the board keeps its settings";
    // One device, one holder: a second host is turned away while the first holds it.
    EXPECT_FALSE(other.Connect(socketPath));
    // And a second board does not steal the socket of a running one.
    sim::BoardSimulator second(*sim::BoardModel::ForName("V-8"));
    std::string error;
    // Start refuses a path a running simulator listens on and says "in use" in its error.
    EXPECT_FALSE(second.Start(socketPath, &error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

}  // namespace

// The host's typed decoders read what the simulator encodes: one layout for both sides.
class ReplyLayouts : public SimTest, public ::testing::WithParamInterface<const char*> {};

// Each decoder's fields are checked against the model description the simulator was built from,
// for every listed model.
TEST_P(ReplyLayouts, HostDecodersReadTheSimulatorsReplies) {
    Boot(GetParam());
    const sim::BoardModel model = *sim::BoardModel::ForName(GetParam());

    const protocol::DeviceInfo info = protocol::DecodeDeviceInfo(Ask(Code::DeviceInfo).params);
    EXPECT_EQ(info.modelCode, model.modelCode);
    EXPECT_EQ(info.modelName, model.name);
    EXPECT_EQ(info.sheetWidth, model.SheetWidth());
    EXPECT_EQ(info.sheetHeight, model.SheetHeight());
    // Boot is called with rotated false, so the decoded layout is never rotated here.
    EXPECT_FALSE(info.RotatedLayout());

    const protocol::Versions versions = protocol::DecodeVersions(Ask(Code::Versions).params);
    EXPECT_EQ(versions.firmware, model.firmwareVersion);
    EXPECT_EQ(versions.ipl, model.iplVersion);

    const protocol::Status status = protocol::DecodeStatus(Ask(Code::Status).params);
    EXPECT_EQ(status.state, protocol::kStateStandby);
    EXPECT_EQ(status.error, 0);
    // The current page is only checked for the R35 family.
    if (model.family == protocol::ModelFamily::R35) {
        EXPECT_EQ(status.currentPage, 1);
    }

    // Sending DateTime with six params sets the clock, and the decoded reply has the same fields.
    const auto time = protocol::DecodeDateTime(
        Ask(Code::DateTime, {0xDD, 0x07, 7, 4, 10, 5}).params);  // 2013-07-04 10:05
    ASSERT_TRUE(time);
    EXPECT_EQ(*time, (protocol::BoardDateTime{2013, 7, 4, 10, 5}));

    const auto bands = protocol::DecodeCaptureBands(Ask(Code::CaptureBands).params);
    ASSERT_TRUE(bands);
    EXPECT_EQ(bands->Header(), model.HeaderBand());
    EXPECT_EQ(bands->Footer(), model.FooterBand());

    EXPECT_EQ(protocol::SettingValue(Ask(Code::Density, {1}).params), 1);
    // A three-byte DataBlock matches no accepted block size, so it decodes as Failed.
    EXPECT_EQ(protocol::DecodeBlockResult(Ask(Code::DataBlock, {1, 2, 3}).params),
              protocol::BlockResult::Failed);
    EXPECT_EQ(protocol::DecodeShipping(Ask(Code::ShippingDestination).params),
              protocol::kShippingConfirmed);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ReplyLayouts,
                         ::testing::Values("V-8", "R-30T", "R-35", "T-30L"), [](const auto& info) {
                             std::string name = info.param;
                             // Gtest names must be alphanumeric, so every dash is erased: "T-30L"
                             // becomes T30L.
                             std::erase(name, '-');
                             return name;
                         });
