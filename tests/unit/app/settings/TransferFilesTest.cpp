// What the firmware and header/footer pages send, decided before anything goes to the board:
// the firmware request from the file's name and size, the files' checks, and the notice each
// outcome gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempDir.h"
#include "protocol/Codes.h"
#include "protocol/FirmwareStart.h"
#include "protocol/Packet.h"
#include "settings/FirmwareFile.h"
#include "settings/HeaderFooterFile.h"
#include "settings/TransferNotices.h"

namespace deskmate::settings {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = FirmwareFile::Status;
using testing::TempDir;

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    // The byte is i*7 plus i/251, cut to eight bits, so the data does not repeat every 256 bytes:
    // index 1 holds 7, and index 251 holds (1757 + 1) mod 256 = 222.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(FirmwareFile, RequestNamesTheFileAndItsSize) {
    TempDir dir;
    const auto path = dir / "BOARD_V0123.mot";
    const Bytes content = Pattern(123456);
    testing::WriteBytes(path, content);

    const FirmwareFile file = FirmwareFile::Read(path);
    ASSERT_EQ(file.GetStatus(), Status::Read);
    EXPECT_EQ(file.Bytes(), content);

    // The request is built from the name and size the file reports.
    const Bytes packet = protocol::BuildPacket(protocol::ToByte(protocol::Code::FirmwareStart),
                                               protocol::EncodeFirmwareStart(file.Start()));
    Bytes expected{'B', 'O', 'A', 'R', 'D', '_', 'V', '0', '1', '2', '3', '.', 'm', 'o', 't'};
    // After the 15 name bytes come a zero, the size 123456 = 0x0001E240 in little-endian order (40
    // E2 01 00), a zero and the closing tag byte.
    for (std::uint8_t b : {0x00, 0x40, 0xE2, 0x01, 0x00, 0x00, 0x53}) expected.push_back(b);
    EXPECT_EQ(Bytes(packet.begin() + 6, packet.end()), expected);
    // The length field counts the code byte and the parameters: 1 + 15 + 7 = 23.
    EXPECT_EQ(protocol::ReadLe32(packet.data()), 23u);
    // Byte 5 carries the command code; the parameters start at byte 6.
    EXPECT_EQ(packet[5], 24);
    EXPECT_EQ(protocol::DecodeFirmwareStart(expected),
              (protocol::FirmwareStart{"BOARD_V0123.mot", 123456}));
}

TEST(FirmwareFile, NameIsWhatFollowsTheLastSeparatorCutTo31Bytes) {
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.mot";
    ASSERT_EQ(forty.size(), 40u);
    // Only what follows the last '/' or '\\' is kept, and a 40-byte name keeps its first 31 bytes.
    EXPECT_EQ(FirmwareFile::NameFor("/home/user/fw/" + forty), forty.substr(0, 31));
    EXPECT_EQ(FirmwareFile::NameFor("C:\\fw\\BOARD_V0123.mot"), "BOARD_V0123.mot");
    EXPECT_EQ(FirmwareFile::NameFor("BOARD.mot"), "BOARD.mot");
    // 30 ASCII bytes and a three-byte character: the character is not split.
    const std::string wide = std::string(30, 'a') + "\xE6\x9B\xB4.mot";
    // Keeping the three-byte character would need 33 bytes, so it is dropped whole and the name
    // stops at the 30 ASCII bytes.
    EXPECT_EQ(FirmwareFile::NameFor("/fw/" + wide), std::string(30, 'a'));

    const Bytes p = protocol::EncodeFirmwareStart({forty, 5});
    // The encoder cuts the name to 31 bytes as well and adds the 7 trailing bytes, so the board
    // decodes the shortened name.
    EXPECT_EQ(p.size(), 31u + 7u);
    EXPECT_EQ(protocol::DecodeFirmwareStart(p), (protocol::FirmwareStart{forty.substr(0, 31), 5}));
}

TEST(FirmwareFile, BoardReadsOnlyAWellFormedRequest) {
    Bytes good = protocol::EncodeFirmwareStart({"fw.mot", 10});
    // Every prefix of a valid request, from empty to one byte short, must be refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(protocol::DecodeFirmwareStart(Bytes(good.begin(), good.begin() + cut)));
    }
    Bytes wrongTag = good;
    wrongTag.back() = 0x54;
    EXPECT_FALSE(protocol::DecodeFirmwareStart(wrongTag));
    // A 32-byte name is one byte over the limit, so the decoder refuses the request even though
    // its terminator, size and tag are well formed.
    Bytes longName(32, 'x');
    for (std::uint8_t b : {0, 1, 0, 0, 0, 0, 0x53}) longName.push_back(b);
    EXPECT_FALSE(protocol::DecodeFirmwareStart(longName));
}

TEST(FirmwareFile, MissingAndUnreadableFilesAreToldApart) {
    TempDir dir;
    EXPECT_EQ(FirmwareFile::Read(dir / "gone.mot").GetStatus(), Status::Missing);
    // A folder exists but cannot be read as a file.
    EXPECT_EQ(FirmwareFile::Read(dir.Path()).GetStatus(), Status::Unreadable);
    // An empty file still counts as read, and its request carries size 0.
    testing::WriteBytes(dir / "empty.mot", std::string_view());
    const FirmwareFile empty = FirmwareFile::Read(dir / "empty.mot");
    EXPECT_EQ(empty.GetStatus(), Status::Read);
    EXPECT_EQ(empty.Start().size, 0u);
}

TEST(HeaderFooterFile, OnlyTheStripsOfAFileLongEnoughAreSent) {
    TempDir dir;
    testing::WriteBytes(dir / "noitems.hfd", Pattern(287992));
    // 287992 bytes is shorter than one block, so it yields nothing, just as a missing file does.
    EXPECT_FALSE(HeaderFooterFile::ReadBlock(dir / "noitems.hfd"));
    EXPECT_FALSE(HeaderFooterFile::ReadBlock(dir / "missing.hfd"));

    const Bytes whole = Pattern(300000);
    testing::WriteBytes(dir / "items.hfd", whole);
    const auto block = HeaderFooterFile::ReadBlock(dir / "items.hfd");
    ASSERT_TRUE(block);
    // Only the first kHeaderFooterBlockSize bytes are returned; the rest of a longer file is not
    // sent.
    EXPECT_EQ(*block, Bytes(whole.begin(), whole.begin() + protocol::kHeaderFooterBlockSize));

    testing::WriteBytes(dir / "exact.hfd", Pattern(protocol::kHeaderFooterBlockSize));
    EXPECT_TRUE(HeaderFooterFile::ReadBlock(dir / "exact.hfd"));
}

TEST(TransferNotices, EveryOutcomeGetsItsMessageOrNone) {
    using Start = device::DeviceSession::FirmwareStartResult;
    using Block = device::DeviceSession::BlockAnswer;
    const AppConfig config;
    const std::string& confirm = config.MsgConfirmation;

    // A refused start picks between two mode messages by the flag, while no response gets the
    // fixed text "No Response" under the title "Error" whatever the flag.
    EXPECT_EQ(TransferNotices::ForFirmwareStart(Start::Refused, false, config),
              (Notice{config.MsgUpDateModeErr, confirm}));
    EXPECT_EQ(TransferNotices::ForFirmwareStart(Start::Refused, true, config),
              (Notice{config.MsgUpDateModeErr2, confirm}));
    EXPECT_EQ(TransferNotices::ForFirmwareStart(Start::NoResponse, true, config),
              (Notice{"No Response", "Error"}));
    EXPECT_FALSE(TransferNotices::ForFirmwareStart(Start::NotWritten, false, config));
    EXPECT_FALSE(TransferNotices::ForFirmwareStart(Start::Accepted, false, config));

    // Only an unreadable firmware file gets a notice, and its third field is set; a missing or
    // short-read file gets none here.
    EXPECT_EQ(TransferNotices::ForFirmwareFile(Status::Unreadable, config),
              (Notice{config.MsgUpdateFileErr, confirm, true}));
    for (Status quiet : {Status::Read, Status::Missing, Status::ShortRead})
        EXPECT_FALSE(TransferNotices::ForFirmwareFile(quiet, config));

    EXPECT_EQ(TransferNotices::ForHeaderFooter(Block::Written, config),
              (Notice{config.MsgOperateText, confirm}));
    // Refused and unanswered blocks share one error message; a block that was never written gets
    // no notice.
    for (Block failed : {Block::Refused, Block::NoAnswer})
        EXPECT_EQ(TransferNotices::ForHeaderFooter(failed, config),
                  (Notice{config.MsgHfdTransErr, confirm}));
    EXPECT_FALSE(TransferNotices::ForHeaderFooter(Block::NotWritten, config));
}

}  // namespace
}  // namespace deskmate::settings
