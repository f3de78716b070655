// Typed replies: every layout encodes and decodes to the same value, short or odd replies read
// only what they carry, and the special values are never taken for settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/Codes.h"
#include "protocol/ModelCodes.h"
#include "protocol/Replies.h"

namespace deskmate::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Replies, EveryLayoutRoundTrips) {
    // The eight fields of DeviceInfo encode to 25 bytes.
    const DeviceInfo info{0x57, 2400, 1800, 200, 0x12345, 17280000, 1, "R-30T"};
    EXPECT_EQ(DecodeDeviceInfo(EncodeDeviceInfo(info)), info);
    EXPECT_EQ(EncodeDeviceInfo(info).size(), 25u);

    const Versions versions{"V10.02", "IPL-V1.03"};
    EXPECT_EQ(DecodeVersions(EncodeVersions(versions)), versions);

    const Status r35{22, 40, 0, 2, 0, 4};
    EXPECT_EQ(DecodeStatus(EncodeStatus(r35, true)), r35);
    EXPECT_EQ(EncodeStatus(r35, false).size(), 6u);
    // The six-byte form carries only the first two fields back. The rest decode as zero.
    EXPECT_EQ(DecodeStatus(EncodeStatus(r35, false)), (Status{22, 40, 0, 0, 0, 0}));

    const BoardDateTime time{2013, 7, 4, 10, 5};
    // The year comes first, little-endian (0x07DD as DD 07), then month, day, hour and minute at
    // one byte each.
    EXPECT_EQ(EncodeDateTime(time), (Bytes{0xDD, 0x07, 7, 4, 10, 5}));
    EXPECT_EQ(DecodeDateTime(EncodeDateTime(time)), time);

    const CaptureBands bands{{0x10, 0, 0x120, 0}};
    EXPECT_EQ(DecodeCaptureBands(EncodeCaptureBands(bands)), bands);

    for (BlockResult result : {BlockResult::Written, BlockResult::Failed})
        EXPECT_EQ(DecodeBlockResult(EncodeBlockResult(result)), result);
    EXPECT_EQ(DecodeFirmwareProgress(EncodeFirmwareProgress({3, 100}))->Done(), true);
    EXPECT_EQ(DecodeShipping(EncodeShipping(0x1234)), 0x1234);
    EXPECT_EQ(SettingValue(EncodeSettingValue(2)), 2);
}

TEST(Replies, TextsStopAtTheirNulTheirFieldAndThePacket) {
    // The model name: at most nine characters, never read past the reply.
    Bytes params(15, 0);
    for (char c : std::string("R-30TXXXXXXXX")) params.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(DecodeDeviceInfo(params).modelName, "R-30TXXXX");
    params.resize(17);
    EXPECT_EQ(DecodeDeviceInfo(params).modelName, "R-");
    // A longer name is cut so that byte 24, the last of the 25, is 0.
    EXPECT_EQ(EncodeDeviceInfo({0x53, 0, 0, 0, 0, 0, 0, "R-30TLONGNAME"})[15 + 9], 0);

    // The firmware version ends before P7 even without its NUL.
    const Bytes versions{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'I', 'P', 'L', 0};
    // The firmware text takes at most six characters from bytes 0 to 6, so 'G' at byte 6 is
    // dropped. The IPL text starts at byte 7.
    EXPECT_EQ(DecodeVersions(versions), (Versions{"ABCDEF", "IPL"}));
    EXPECT_EQ(DecodeVersions(Bytes{'V', '1'}), (Versions{"V1", ""}));
}

TEST(Replies, ShortRepliesReadZerosAndWrongLengthsDecodeToNothing) {
    // Fields missing from a short status decode as zero.
    EXPECT_EQ(DecodeStatus(Bytes{15}), (Status{15, 0, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeDeviceInfo(Bytes{}).modelCode, 0);
    // Fixed-size layouts, such as eight bytes of capture bands, give nothing for any other length.
    EXPECT_FALSE(DecodeCaptureBands(Bytes(7, 1)));
    EXPECT_FALSE(DecodeFirmwareProgress(Bytes{3}));
    EXPECT_FALSE(DecodeShipping(Bytes{0xFF, 0xFF}));
    EXPECT_FALSE(DecodeBlockResult(Bytes{}));
    // A block result byte that is not a known value decodes as Other, not as nothing.
    EXPECT_EQ(DecodeBlockResult(Bytes{0x12}), BlockResult::Other);
    EXPECT_FALSE(DecodeDateTime(Bytes{0xDD}));
}

TEST(Replies, SpecialValuesAreNeverSettings) {
    for (std::uint8_t special : {0xF0, 0xFC, 0xFD, 0xFE, 0xFF}) {
        // A special value in the first byte rejects the whole reply, not just that field.
        EXPECT_FALSE(SettingValue(Bytes{special})) << int(special);
        EXPECT_FALSE(DecodeDateTime(Bytes{special, 7, 7, 4, 10, 5})) << int(special);
        EXPECT_FALSE(DecodeCaptureBands(Bytes{special, 0, 0, 0, 0, 0, 0, 0})) << int(special);
    }
    // A setting must be exactly one byte, and only a lone 0xFC counts as a refusal.
    EXPECT_FALSE(SettingValue(Bytes{1, 0}));
    EXPECT_TRUE(IsRefusal(Bytes{0xFC}));
    EXPECT_FALSE(IsRefusal(Bytes{0xFC, 0}));
}

TEST(ModelCodes, NamesAndGroups) {
    EXPECT_STREQ(ModelCodeName(0x57), "WideR30");
    // An unnamed code is named "Model0x" followed by its value in hex.
    EXPECT_STREQ(ModelCodeName(0x12), "Model0x12");
    EXPECT_EQ(kWideBoardModelCode, 0x57);
    for (std::uint8_t code : {0x35, 0x53, 0x57, 0x73, 0x77}) EXPECT_TRUE(IsKnownModelCode(code));
    EXPECT_FALSE(IsKnownModelCode(0x58));
    EXPECT_TRUE(HasWideSheet(0x77));
    EXPECT_FALSE(HasWideSheet(0x53));
    EXPECT_TRUE(IsStandardWidthGroup(0x73));
    EXPECT_FALSE(IsStandardWidthGroup(0x57));
}

}  // namespace
}  // namespace deskmate::protocol
