// libFuzzer entry for the replies: the first byte is the code, the rest the parameters of a reply
// framed as the board frames it (so every input reaches the decoders). Each typed decoder reads
// the parameters: it must stay inside them, keep its strings within their fields, and what it
// decoded must encode to parameters that decode to the same value. The main application's
// acceptance of the reply must agree with the frame it was given.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "device/BoardReply.h"
#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"

using namespace deskmate;
using protocol::Params;

namespace {

template <typename T>
void Require(bool condition, const T&) {
    if (!condition) std::abort();
}

// Decoded, encoded again and decoded once more: the same value.
template <typename Decode, typename Encode>
void RoundTrip(Params params, Decode decode, Encode encode) {
    const auto first = decode(params);
    const std::vector<std::uint8_t> again = encode(first);
    Require(decode(again) == first, again);
}

template <typename Decode, typename Encode>
void OptionalRoundTrip(Params params, Decode decode, Encode encode) {
    const auto first = decode(params);
    if (!first) return;
    const std::vector<std::uint8_t> again = encode(*first);
    const auto second = decode(again);
    Require(second.has_value() && *second == *first, again);
}

void TypedDecoders(Params params) {
    const protocol::DeviceInfo info = protocol::DecodeDeviceInfo(params);
    Require(info.modelName.size() <= protocol::kModelNameMax, info);
    RoundTrip(params, protocol::DecodeDeviceInfo, protocol::EncodeDeviceInfo);
    Require(protocol::DeviceValues(params).size() <= 13, params);

    const protocol::Versions versions = protocol::DecodeVersions(params);
    Require(versions.firmware.size() <= protocol::kFirmwareVersionMax &&
                versions.ipl.size() <= protocol::kIplVersionMax,
            versions);
    RoundTrip(params, protocol::DecodeVersions, protocol::EncodeVersions);

    RoundTrip(params, protocol::DecodeStatus,
              [](const protocol::Status& s) { return protocol::EncodeStatus(s, true); });

    const std::optional<std::uint8_t> value = protocol::SettingValue(params);
    Require(value.has_value() == (params.size() == 1 && !protocol::IsSpecialValue(params[0])),
            params);
    if (value) Require(*value == params[0], params);

    OptionalRoundTrip(params, protocol::DecodeDateTime, protocol::EncodeDateTime);
    OptionalRoundTrip(params, protocol::DecodeCaptureBands, protocol::EncodeCaptureBands);
    // The board only ever sends the two results; anything else is Other and has no encoding.
    const std::optional<protocol::BlockResult> block = protocol::DecodeBlockResult(params);
    if (block && *block != protocol::BlockResult::Other) {
        OptionalRoundTrip(params, protocol::DecodeBlockResult, protocol::EncodeBlockResult);
    }
    OptionalRoundTrip(params, protocol::DecodeFirmwareProgress, protocol::EncodeFirmwareProgress);
    OptionalRoundTrip(params, protocol::DecodeShipping, protocol::EncodeShipping);

    // An echo matches what it carries, and nothing shorter than a whole block matches.
    const bool whole = params.size() >= protocol::kSecurityBlockSize;
    Require(
        protocol::SecurityEchoMatches(
            params, params.first(std::min(params.size(), protocol::kSecurityBlockSize))) == whole,
        params);
}

void ApplicationAcceptance(std::uint8_t code, Params params) {
    const std::vector<std::uint8_t> transfer = protocol::BuildPacket(code, params);
    protocol::PacketView packet;
    Require(protocol::CheckPacket(transfer, &packet) == protocol::PacketCheck::Good, transfer);
    const device::BoardReply reply = device::DecodeBoardReply(packet, transfer);

    if (const auto* setting = std::get_if<device::SettingReply>(&reply)) {
        Require(protocol::ToByte(setting->code) == code && params.size() == 1 &&
                    setting->value == params[0] && !protocol::IsSpecialValue(params[0]),
                params);
    }
    if (const auto* echo = std::get_if<device::SecurityEchoReply>(&reply)) {
        Require(echo->transfer == transfer &&
                    std::vector<std::uint8_t>(params.begin(), params.end()) == echo->params,
                params);
    }
    if (std::holds_alternative<protocol::DeviceInfo>(reply) ||
        std::holds_alternative<device::UpdateModeReply>(reply)) {
        Require(code == protocol::ToByte(protocol::Code::DeviceInfo), code);
    }
    if (std::holds_alternative<protocol::Status>(reply)) {
        Require(code == protocol::ToByte(protocol::Code::Status), code);
    }
    if (const auto* other = std::get_if<device::ServiceAnswerReply>(&reply)) {
        Require(other->code == code && !protocol::IsNeverAskedCode(code), code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // A reply fills at most one IN transfer.
    const Params params(data + 1,
                        std::min(size - 1, protocol::kMaxInTransfer - protocol::kFrameHeadSize));
    TypedDecoders(params);
    ApplicationAcceptance(data[0], params);
    return 0;
}
