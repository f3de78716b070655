/*
 * Drives ImageReceiver through the transfers a board sends for one image: a header transfer, then
 * chunks of at most kMaxInTransfer bytes. The bytes are written into a buffer the test owns. Begin
 * decodes the header and checks the size against the buffer. Each Append copies bytes and reports
 * Receiving until the last byte arrives, then Complete or BadChecksum. Size faults give TooLarge
 * or Overrun, and a failed receiver stays failed. The header decoder is also checked on its own,
 * along with lines placed at a stride wider than the line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"

using namespace deskmate::protocol;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Adding i/4096 makes each 4096-byte chunk differ from the others, so a chunk placed at the wrong
// offset shows up in the comparison.
Bytes Sheet(std::size_t size) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    return image;
}

// Splits an image the way the board sends it: the header alone, then transfers of 4096 bytes.
std::vector<Bytes> BoardTransfers(std::uint16_t height, std::uint16_t width, const Bytes& image) {
    // The first transfer is the header alone, kImageHeaderSize bytes. The 0 passed to
    // BuildImageHeader gives a grey image, as IsColor later confirms.
    std::vector<Bytes> transfers(1, Bytes(kImageHeaderSize));
    BuildImageHeader(height, width, 0, image, transfers[0].data());
    for (std::size_t at = 0; at < image.size(); at += kMaxInTransfer) {
        const std::size_t n = std::min(kMaxInTransfer, image.size() - at);
        transfers.emplace_back(image.begin() + at, image.begin() + at + n);
    }
    return transfers;
}

}  // namespace

TEST(ImageReceiver, GreyImage2000x3000ArrivesInTheBoardsSplitAndVerifies) {
    const Bytes image = Sheet(2000u * 3000u);
    const auto transfers = BoardTransfers(3000, 2000, image);
    // 6,000,000 bytes make 1464 full chunks of 4096 (5,996,544 bytes) and one chunk of 3456, plus
    // the header transfer.
    ASSERT_EQ(transfers.size(), 1u + 1464u + 1u);
    EXPECT_EQ(transfers[1].size(), 4096u);
    EXPECT_EQ(transfers.back().size(), 3456u);

    // The header transfer plus the image bytes make one packet whose checksum is byte 4.
    Bytes whole = transfers[0];
    // The header's length field counts the image bytes, so header plus image passes CheckPacket as
    // one packet.
    whole.insert(whole.end(), image.begin(), image.end());
    EXPECT_EQ(CheckPacket(whole), PacketCheck::Good);

    Bytes buffer(image.size());
    ImageReceiver receiver(buffer);
    ASSERT_EQ(receiver.Begin(transfers[0]), ImageReceiver::Status::Receiving);
    EXPECT_EQ(receiver.Header().height, 3000);
    EXPECT_EQ(receiver.Header().width, 2000);
    EXPECT_FALSE(receiver.Header().IsColor());
    int lastProgress = 0;
    // Appends every transfer except the last, which must be the one that completes.
    for (std::size_t i = 1; i + 1 < transfers.size(); ++i) {
        ASSERT_EQ(receiver.Append(transfers[i]), ImageReceiver::Status::Receiving) << i;
        EXPECT_GE(receiver.ProgressPercent(), lastProgress);
        lastProgress = receiver.ProgressPercent();
    }
    // After 5,996,544 of 6,000,000 bytes the percentage is 99.94, which the receiver reports as
    // 99. It reaches 100 only on completion.
    EXPECT_EQ(lastProgress, 99);
    EXPECT_EQ(receiver.Append(transfers.back()), ImageReceiver::Status::Complete);
    EXPECT_EQ(receiver.ProgressPercent(), 100);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), receiver.Image().begin()));
}

// The last transfer is a full 4096 bytes. Completion must come from the byte count reaching the
// image size, not from a short transfer.
TEST(ImageReceiver, LastTransferOfExactly4096BytesCompletesTheImage) {
    const Bytes image = Sheet(3 * 4096);
    const auto transfers = BoardTransfers(3, 4096, image);
    Bytes buffer(image.size());
    ImageReceiver receiver(buffer);
    receiver.Begin(transfers[0]);
    receiver.Append(transfers[1]);
    receiver.Append(transfers[2]);
    EXPECT_EQ(receiver.Append(transfers[3]), ImageReceiver::Status::Complete);
}

// Every receiver reads the header through this one decoder: what it takes, what it leaves to the
// caller's judgement (N below 6, a geometry), and what it refuses outright.
TEST(ImageHeaderDecoder, ReadsTheFieldsOfCode12AndNothingElse) {
    std::uint8_t colour[kImageHeaderSize];
    // The arguments give height 0x0102, width 0x0304, the colour flag 1, 600 image bytes and
    // checksum byte 0x5A.
    BuildImageHeader(0x0102, 0x0304, 1, 600, 0x5A, colour);
    const Bytes header(colour, colour + kImageHeaderSize);
    Bytes withImage = header;
    withImage.insert(withImage.end(), {9, 9, 9});
    Bytes shortN = header;
    // N = 5 is one below the 6 that the code and header fields take up.
    WriteLe32(shortN.data(), 5);
    Bytes otherCode = header;
    // Byte 5 is the code, so a Status code here is no longer an image header.
    otherCode[5] = ToByte(Code::Status);

    struct Case {
        const char* name;
        Bytes transfer;
        bool decoded;
        bool lengthValid;
    } cases[] = {
        {"header alone", header, true, true},
        {"image bytes after the header", withImage, true, true},
        {"N below 6", shortN, true, false},
        {"ten bytes", Bytes(header.begin(), header.end() - 1), false, false},
        {"another code", otherCode, false, false},
        {"empty", {}, false, false},
    };
    // Every case that decodes has the same height, width and colour. Trailing image bytes and a
    // bad N do not shift where the fields are read.
    for (const Case& c : cases) {
        const std::optional<ImageHeader> decoded = DecodeImageHeader(c.transfer);
        ASSERT_EQ(decoded.has_value(), c.decoded) << c.name;
        if (!decoded) continue;
        EXPECT_EQ(decoded->LengthValid(), c.lengthValid) << c.name;
        EXPECT_EQ(decoded->height, 0x0102) << c.name;
        EXPECT_EQ(decoded->width, 0x0304) << c.name;
        EXPECT_TRUE(decoded->IsColor()) << c.name;
    }
    const ImageHeader good = *DecodeImageHeader(header);
    EXPECT_EQ(good.ImageBytes(), 600u);
    EXPECT_EQ(good.checksum, header[4]);
    // With N below 6 the image size reads as 0 and does not wrap to a huge value.
    EXPECT_EQ(DecodeImageHeader(shortN)->ImageBytes(), 0u);
}

TEST(ImageReceiver, RejectsWhatMustNotBeWritten) {
    const Bytes image = Sheet(10000);
    auto transfers = BoardTransfers(100, 100, image);

    // The buffer is one byte short of the 10,000-byte image. Begin must refuse from the header
    // alone, and Append then repeats TooLarge.
    Bytes small(9999, 0xEE);
    ImageReceiver tooSmall(small);
    EXPECT_EQ(tooSmall.Begin(transfers[0]), ImageReceiver::Status::TooLarge);
    EXPECT_EQ(tooSmall.Append(transfers[1]), ImageReceiver::Status::TooLarge);
    EXPECT_EQ(small, Bytes(9999, 0xEE)) << "nothing written past or into the buffer";

    Bytes buffer(20000, 0);
    ImageReceiver receiver(buffer);
    // A valid Status packet is still not an image header.
    EXPECT_EQ(receiver.Begin(BuildPacket(Code::Status, {1})), ImageReceiver::Status::BadHeader);
    receiver.Begin(transfers[0]);
    receiver.Append(transfers[1]);
    receiver.Append(transfers[2]);
    // Transfers 1 and 2 carry 8192 bytes and transfers[3] the last 1808. One extra byte past the
    // declared size gives Overrun.
    Bytes tooLong = transfers[3];
    tooLong.push_back(0);
    EXPECT_EQ(receiver.Append(tooLong), ImageReceiver::Status::Overrun);
    EXPECT_EQ(receiver.Append(transfers[3]), ImageReceiver::Status::Overrun) << "stays failed";
}

TEST(ImageReceiver, CorruptedByteIsABadChecksum) {
    const Bytes image = Sheet(5000);
    auto transfers = BoardTransfers(50, 100, image);
    // The flipped byte is in the last transfer, so the fault surfaces only when the image would
    // otherwise complete.
    transfers[2][17] ^= 0x40;
    Bytes buffer(image.size());
    ImageReceiver receiver(buffer);
    receiver.Begin(transfers[0]);
    receiver.Append(transfers[1]);
    EXPECT_EQ(receiver.Append(transfers[2]), ImageReceiver::Status::BadChecksum);
}

TEST(ImageReceiver, ImageBytesInsideTheHeaderTransferCount) {
    const Bytes image = Sheet(300);
    auto transfers = BoardTransfers(3, 100, image);
    Bytes joined = transfers[0];
    joined.insert(joined.end(), image.begin(), image.end());
    Bytes buffer(image.size());
    ImageReceiver receiver(buffer);
    // The 300 image bytes ride inside the header transfer, so Begin alone finishes the image.
    EXPECT_EQ(receiver.Begin(joined), ImageReceiver::Status::Complete);
}

TEST(ImageReceiver, LinesGoStrideApartAcrossTransferBoundariesAndThePaddingIsLeftAlone) {
    // 3000 lines of 2000 bytes, 2016 apart: transfers of 4096 bytes end in the middle of lines.
    const Bytes image = Sheet(2000u * 3000u);
    // The buffer is filled with 0xAB so that bytes 2000 to 2015 of every row can be checked
    // afterwards as untouched padding.
    Bytes buffer(2016u * 3000u, 0xAB);
    // Lines of 2000 bytes are placed 2016 bytes apart.
    ImageReceiver receiver(buffer, {2000, 2016});
    const auto transfers = BoardTransfers(3000, 2000, image);
    auto status = receiver.Begin(transfers[0]);
    for (std::size_t i = 1; i < transfers.size(); ++i) status = receiver.Append(transfers[i]);
    ASSERT_EQ(status, ImageReceiver::Status::Complete);
    for (std::size_t line = 0; line < 3000; ++line) {
        const auto* row = buffer.data() + line * 2016;
        ASSERT_TRUE(std::equal(row, row + 2000, image.begin() + line * 2000)) << line;
        ASSERT_TRUE(std::all_of(row + 2000, row + 2016, [](auto b) { return b == 0xAB; })) << line;
    }

    // The padded lines must fit the buffer as a whole.
    Bytes tight(2016u * 3000u - 1);
    // The last line needs only 2000 bytes, so 2016 × 2999 + 2000 bytes would hold the data. Yet
    // one byte under 2016 × 3000 is refused: every line must fit with its full stride.
    ImageReceiver small(tight, {2000, 2016});
    EXPECT_EQ(small.Begin(transfers[0]), ImageReceiver::Status::TooLarge);
}
