/*
 * Turns a parsed board packet into one alternative of BoardReply, which DeviceSession then stores
 * in its record or posts to the windows. Mirrored one-byte settings become SettingReply when their
 * value decodes, and the other codes each go through their own length check or decoder. A packet
 * that fails its check becomes IgnoredReply. A code not handled here becomes ServiceAnswerReply,
 * unless IsNeverAskedCode accepts it.
 */
#include "device/BoardReply.h"

namespace deskmate::device {

namespace {

using protocol::Code;

// The settings whose one-byte answer the record mirrors.
bool IsMirroredSetting(Code code) {
    // These are the codes the record's header lists beside its setting mirrors.
    switch (code) {
        case Code::ColorMode:
        case Code::Density:
        case Code::ImageFileType:
        case Code::Installation:
        case Code::TimeStamp:
        case Code::PaperSize:
        case Code::BindingMargin:
        case Code::PrintRatio:
        case Code::DataRatio:
        case Code::TimeStampFormat:
        case Code::Resolution:
        case Code::HeaderFooterPrinting:
        case Code::EraseReminder:
        case Code::ColorProhibition:
            return true;
        default:
            return false;
    }
}

}  // namespace

BoardReply DecodeBoardReply(const protocol::PacketView& packet,
                            std::span<const std::uint8_t> transfer) {
    const protocol::Params params = packet.params;
    // N = 2: exactly one parameter; N > 2: more than the one byte a refusal carries.
    const bool oneByte = packet.length == 2;
    const bool moreThanOneByte = packet.length > 2;
    const std::uint8_t p0 = packet.Param(0);
    // Decoded once up front: settings, certification and the factory flag all reuse it.
    const std::optional<std::uint8_t> value = protocol::SettingValue(params);
    const Code code = static_cast<Code>(packet.code);

    if (IsMirroredSetting(code)) {
        // A mirrored code whose parameters hold no valid setting value is dropped, so its mirror
        // keeps its old value.
        if (!value) return IgnoredReply{};
        return SettingReply{code, *value};
    }
    switch (code) {
        case Code::DeviceInfo:
            // A refusal to the device-info query means update mode; the session posts
            // UM_UPDATE_MODE for it.
            if (protocol::IsRefusal(params)) return UpdateModeReply{};
            if (moreThanOneByte) return protocol::DecodeDeviceInfo(params);
            return IgnoredReply{};
        case Code::Versions:
            if (moreThanOneByte) return protocol::DecodeVersions(params);
            return IgnoredReply{};
        case Code::Status:
            return protocol::DecodeStatus(params);
        case Code::Key:
            // Only a refused key yields a reply, which the session shows as a mode error; an
            // accepted key needs nothing.
            if (p0 == protocol::kReplyRefused) return KeyRefusedReply{};
            return IgnoredReply{};
        case Code::DateTime:
            if (moreThanOneByte) {
                if (const auto time = protocol::DecodeDateTime(params)) return *time;
            }
            return IgnoredReply{};
        case Code::FirmwareStart:
            // Only a one-byte answer counts: refused becomes firmwareStartAnswer 1, and any other
            // byte becomes 2, accepted.
            if (oneByte) return FirmwareStartReply{p0 == protocol::kReplyRefused};
            return IgnoredReply{};
        case Code::FirmwareProgress:
            if (const auto progress = protocol::DecodeFirmwareProgress(params)) return *progress;
            return IgnoredReply{};
        case Code::SecurityBlock:
            // Keeps the raw transfer, stored as the security read-back, and the parameters,
            // compared with the block that was sent.
            return SecurityEchoReply{{transfer.begin(), transfer.end()},
                                     {params.begin(), params.end()}};
        case Code::ShippingDestination:
            if (const auto shipping = protocol::DecodeShipping(params)) {
                return ShippingReply{*shipping};
            }
            return IgnoredReply{};
        case Code::TemporaryCertification:
            // Only 0 and 1 are valid: 1 gives enabled, 0 disabled, and a value of 2 is ignored.
            if (value && *value <= 1) return CertificationReply{*value == 1};
            return IgnoredReply{};
        case Code::DataBlock:
            if (const auto result = protocol::DecodeBlockResult(params)) {
                // p0 travels along and becomes the event's wParam as a signed byte.
                return BlockReply{*result, p0};
            }
            return IgnoredReply{};
        case Code::CaptureBands:
            if (const auto bands = protocol::DecodeCaptureBands(params)) return *bands;
            return IgnoredReply{};
        case Code::FactoryFlag:
            if (value) return FactoryFlagReply{*value != 0};
            return IgnoredReply{};
        case Code::Inspection:
            if (oneByte) return InspectionReply{p0};
            return IgnoredReply{};
        // Replies to these codes carry nothing the session acts on.
        case Code::StartScan:
        case Code::SendImage:
        case Code::FirmwareData:
            return IgnoredReply{};
        default:
            break;
    }
    // Any other code counts as the answer to a service action, which enables the settings window's
    // Close and Update. Codes IsNeverAskedCode accepts are dropped, so an unasked one enables
    // nothing.
    if (protocol::IsNeverAskedCode(packet.code)) return IgnoredReply{};
    return ServiceAnswerReply{packet.code};
}

}  // namespace deskmate::device
