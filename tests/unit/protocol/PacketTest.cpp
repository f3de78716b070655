/*
 * Checks the packet framing. A 4-byte little-endian length N counts the code and parameters. Byte
 * 4 is a checksum and byte 5 the code, for N + 5 bytes in all. The tests cover building, the
 * verdicts CheckPacket gives and the view it fills only on success, and ReadFrameHead, which reads
 * before any check. They also cover special values, SumBytes on a large buffer, and the
 * simulator's hello datagram.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "protocol/Packet.h"
#include "protocol/SimLink.h"

using namespace deskmate::protocol;
using Bytes = std::vector<std::uint8_t>;

TEST(Packet, OneByteCommandIsSixBytesWithChecksumOnePlusCode) {
    // The checksum is the low byte of the sum of every other byte: 0x01 + 0x0A = 0x0B, and 0x02 +
    // 0x0E + 0x01 = 0x11.
    EXPECT_EQ(BuildPacket(Code::Status), (Bytes{0x01, 0x00, 0x00, 0x00, 0x0B, 0x0A}));
    EXPECT_EQ(BuildPacket(Code::ColorMode, {1}), (Bytes{0x02, 0x00, 0x00, 0x00, 0x11, 0x0E, 0x01}));
}

TEST(Packet, DateTimeCommandFor20130704At1005) {
    // N = 7 counts the code and six parameter bytes. The year 2013 is 0x07DD, stored little-endian
    // as DD 07.
    const Bytes packet = BuildDateTimeCommand(2013, 7, 4, 10, 5);
    const Bytes params(packet.begin() + 6, packet.end());
    EXPECT_EQ(ReadLe32(packet.data()), 7u);
    EXPECT_EQ(packet[5], 0x12);
    EXPECT_EQ(params, (Bytes{0xDD, 0x07, 0x07, 0x04, 0x0A, 0x05}));
    EXPECT_EQ(CheckPacket(packet), PacketCheck::Good);
}

TEST(Packet, CheckAcceptsAGoodPacketAndExposesItsParameters) {
    const Bytes packet = BuildPacket(Code::Status, {6, 0, 0, 40, 0, 7});
    PacketView view;
    ASSERT_EQ(CheckPacket(packet, &view), PacketCheck::Good);
    EXPECT_EQ(view.code, 10);
    EXPECT_EQ(view.length, 7u);
    EXPECT_EQ(view.Param(0), 6);
    EXPECT_EQ(view.Param(5), 7);
    // Param with a fallback returns the fallback for an index past the parameters.
    EXPECT_EQ(view.Param(8, 0xAA), 0xAA) << "bytes past N are not read";
}

TEST(Packet, CheckRejectsMalformedTransfers) {
    Bytes good = BuildPacket(Code::Density, {1});
    struct Case {
        const char* name;
        Bytes transfer;
        PacketCheck expected;
    };
    Bytes lengthTenInTwelve = BuildPacket(Code::Status, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Two bytes beyond N + 5 give LengthMismatch, so the transfer must be exactly N + 5 bytes
    // long, not merely at least that long.
    lengthTenInTwelve.push_back(0);
    lengthTenInTwelve.push_back(0);
    ASSERT_EQ(ReadLe32(lengthTenInTwelve.data()), 10u);
    Bytes badSum = good;
    badSum[4] ^= 1;
    Bytes flippedParam = good;
    flippedParam[6] ^= 0x80;
    Bytes hugeN = good;
    WriteLe32(hugeN.data(), 0xFFFFFFFFu);  // N + 5 wraps to 4 in 32 bits
    const Case cases[] = {
        {"empty", {}, PacketCheck::TooShort},
        {"five bytes", {1, 0, 0, 0, 1}, PacketCheck::TooShort},
        {"length field 10 in a 12-byte transfer", lengthTenInTwelve, PacketCheck::LengthMismatch},
        {"truncated", Bytes(good.begin(), good.end() - 1), PacketCheck::LengthMismatch},
        {"N wraps", hugeN, PacketCheck::LengthMismatch},
        {"checksum byte wrong", badSum, PacketCheck::BadChecksum},
        {"parameter corrupted", flippedParam, PacketCheck::BadChecksum},
    };
    for (const auto& c : cases) {
        PacketView view;
        EXPECT_EQ(CheckPacket(c.transfer, &view), c.expected) << c.name;
        // On every failure the view keeps its default code of 0.
        EXPECT_EQ(view.code, 0) << c.name << ": view untouched";
    }
}

TEST(Packet, FrameHeadIsReadBeforeAnyCheck) {
    Bytes packet = BuildPacket(Code::Density, {1});
    packet[4] ^= 1;  // the head is read as it came, checksum or not
    const std::optional<FrameHead> head = ReadFrameHead(packet);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->length, 2u);
    EXPECT_EQ(head->code, ToByte(Code::Density));
    EXPECT_EQ(head->checksum, packet[4]);
    // Five bytes end before the code byte, so no head can be read.
    EXPECT_FALSE(ReadFrameHead(Bytes{2, 0, 0, 0, 0x11}));
    // The size is N + 5 computed wider than 32 bits: 2 + 5 = 7, and 0xFFFFFFFF + 5 = 0x100000004
    // rather than 4.
    EXPECT_EQ(PacketSizeFromLengthField(std::span(packet).first<kLengthFieldSize>()), 7u);
    WriteLe32(packet.data(), 0xFFFFFFFFu);
    EXPECT_EQ(PacketSizeFromLengthField(std::span(packet).first<kLengthFieldSize>()), 0x100000004u)
        << "no wrap in 32 bits";
}

TEST(Packet, SpecialValuesAreNeverSettings) {
    for (int v : {0xF0, 0xFC, 0xFD, 0xFE, 0xFF}) EXPECT_TRUE(IsSpecialValue(v)) << v;
    for (int v : {0, 1, 2, 0x57, 0xEF, 0xF1, 0xFB}) EXPECT_FALSE(IsSpecialValue(v)) << v;
}

TEST(Packet, ChecksumOfLargeBuffersMatchesNaiveSum) {
    Bytes big(40'000'000);
    // An unsigned sum wraps modulo 2^32, so its low byte still equals the byte-wide sum after 40
    // million additions.
    unsigned naive = 0;
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 131 + 7);
        naive += big[i];
    }
    EXPECT_EQ(SumBytes(big), static_cast<std::uint8_t>(naive));
}

TEST(SimLink, HelloRoundTripsAndRejectsOtherDatagrams) {
    std::uint8_t hello[kHelloSize];
    BuildHello({0x1335, 0x1006}, hello);
    const auto parsed = ParseHello(hello);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vendorId, 0x1335);
    EXPECT_EQ(parsed->productId, 0x1006);
    // The first 7 bytes alone, or an ordinary packet, must not parse as a hello.
    EXPECT_FALSE(ParseHello(std::span<const std::uint8_t>(hello, 7)));
    EXPECT_FALSE(ParseHello(BuildPacket(Code::Status, {0, 0})));
}
