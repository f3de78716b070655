/*
 * Decodes and encodes the parameter bytes of the board's replies, one pair of functions per reply
 * kind, using fixed little-endian offsets. Lenient decoders read through At, Le16At and Le32At,
 * which give 0 for any byte past the end, so a short reply yields zeroed fields instead of a
 * failure. Strict decoders return nothing unless the size matches, and some also unless the first
 * byte is not a special value. Encoders fill zeroed vectors in the layout the decoders read.
 */
#include "protocol/Replies.h"

#include <algorithm>

#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::protocol {

namespace {

// A read past the end gives 0 instead of failing, so every lenient decoder accepts input of any
// length.
std::uint8_t At(Params params, std::size_t i) {
    return i < params.size() ? params[i] : 0;
}

std::uint16_t Le16At(Params params, std::size_t i) {
    return static_cast<std::uint16_t>(At(params, i) | At(params, i + 1) << 8);
}

std::uint32_t Le32At(Params params, std::size_t i) {
    // Reads two 16-bit halves, low half first: bytes 78 56 34 12 give 0x12345678.
    return std::uint32_t{Le16At(params, i)} | std::uint32_t{Le16At(params, i + 2)} << 16;
}

// The text from `offset` up to its NUL, the end of the reply or `max` characters.
std::string TextAt(Params params, std::size_t offset, std::size_t max) {
    std::string text;
    // Stops at the first of: the end of the reply, max characters, or a NUL; an offset past the
    // end yields an empty string.
    for (std::size_t i = offset; i < params.size() && text.size() < max && params[i] != 0; ++i) {
        text.push_back(static_cast<char>(params[i]));
    }
    return text;
}

// Copies at most max characters and writes no NUL: the caller's zero-filled vector supplies the
// terminator, and it must hold offset plus the copied length.
void PutText(std::vector<std::uint8_t>& out, std::size_t offset, const std::string& text,
             std::size_t max) {
    const std::size_t n = std::min(text.size(), max);
    std::copy_n(text.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

bool IsRefusal(Params params) {
    // A refusal is exactly one byte equal to kReplyRefused; a longer reply that starts with that
    // byte is not a refusal.
    return params.size() == 1 && params[0] == kReplyRefused;
}

std::optional<std::uint8_t> SettingValue(Params params) {
    // A marker byte, or a reply of any size other than one byte, gives no setting.
    if (params.size() != 1 || IsSpecialValue(params[0])) return std::nullopt;
    return params[0];
}

std::vector<std::uint8_t> EncodeSettingValue(std::uint8_t value) {
    return {value};
}

DeviceInfo DecodeDeviceInfo(Params params) {
    DeviceInfo info;
    info.modelCode = At(params, 0);
    info.sheetWidth = Le16At(params, 1);
    info.sheetHeight = Le16At(params, 3);
    info.dotsPerInch = At(params, 5);
    info.serialNumber = Le32At(params, 6);
    info.imageBytes = Le32At(params, 10);
    info.layout = At(params, 14);
    // The name starts at kModelNameOffset and is read up to its NUL or kModelNameMax characters.
    info.modelName = TextAt(params, kModelNameOffset, kModelNameMax);
    return info;
}

std::vector<std::uint8_t> EncodeDeviceInfo(const DeviceInfo& info) {
    // The name's field is ten bytes, NUL included.
    std::vector<std::uint8_t> p(kModelNameOffset + kModelNameMax + 1, 0);
    p[0] = info.modelCode;
    WriteLe16(&p[1], info.sheetWidth);
    WriteLe16(&p[3], info.sheetHeight);
    p[5] = info.dotsPerInch;
    WriteLe32(&p[6], info.serialNumber);
    WriteLe32(&p[10], info.imageBytes);
    p[14] = info.layout;
    PutText(p, kModelNameOffset, info.modelName, kModelNameMax);
    return p;
}

std::vector<std::uint8_t> DeviceValues(Params params) {
    // Returns bytes 1 to 13, clamped to the reply's size: a 5-byte reply gives bytes 1-4, and an
    // empty reply gives none.
    const std::size_t from = std::min<std::size_t>(1, params.size());
    const std::size_t to = std::min<std::size_t>(14, params.size());
    return {params.begin() + static_cast<std::ptrdiff_t>(from),
            params.begin() + static_cast<std::ptrdiff_t>(to)};
}

Versions DecodeVersions(Params params) {
    return {
        TextAt(params.first(std::min(params.size(), kIplVersionOffset)), 0, kFirmwareVersionMax),
        TextAt(params, kIplVersionOffset, kIplVersionMax)};
}

std::vector<std::uint8_t> EncodeVersions(const Versions& versions) {
    // One extra zero byte after the IPL field ends its text even when that text is at full length.
    std::vector<std::uint8_t> p(kIplVersionOffset + kIplVersionMax + 1, 0);
    PutText(p, 0, versions.firmware, kFirmwareVersionMax);
    PutText(p, kIplVersionOffset, versions.ipl, kIplVersionMax);
    return p;
}

Status DecodeStatus(Params params) {
    Status status;
    status.state = At(params, 0);
    // Bytes 1, 2 and 4 are skipped here, and EncodeStatus writes them as zero.
    status.progress = At(params, 3);
    status.error = At(params, 5);
    status.currentPage = At(params, 6);
    status.pageP7 = At(params, 7);
    status.destinationPage = At(params, 8);
    return status;
}

std::vector<std::uint8_t> EncodeStatus(const Status& status, bool withPages) {
    // Six bytes without the page fields, nine with bytes 6-8 filled.
    std::vector<std::uint8_t> p(withPages ? 9 : 6, 0);
    p[0] = status.state;
    p[3] = status.progress;
    p[5] = status.error;
    if (withPages) {
        p[6] = status.currentPage;
        p[7] = status.pageP7;
        p[8] = status.destinationPage;
    }
    return p;
}

std::optional<BoardDateTime> DecodeDateTime(Params params) {
    // Only two bytes are required; a missing month, day, hour or minute byte reads as 0.
    if (params.size() < 2 || IsSpecialValue(params[0])) return std::nullopt;
    return BoardDateTime{Le16At(params, 0), At(params, 2), At(params, 3), At(params, 4),
                         At(params, 5)};
}

std::vector<std::uint8_t> EncodeDateTime(const BoardDateTime& time) {
    std::vector<std::uint8_t> p(6);
    WriteLe16(p.data(), static_cast<std::uint16_t>(time.year));
    p[2] = static_cast<std::uint8_t>(time.month);
    p[3] = static_cast<std::uint8_t>(time.day);
    p[4] = static_cast<std::uint8_t>(time.hour);
    p[5] = static_cast<std::uint8_t>(time.minute);
    return p;
}

std::optional<CaptureBands> DecodeCaptureBands(Params params) {
    // Needs exactly eight bytes, read as consecutive 16-bit values; a special value in the first
    // byte means no bands.
    if (params.size() != 8 || IsSpecialValue(params[0])) return std::nullopt;
    CaptureBands bands;
    for (std::size_t i = 0; i < bands.values.size(); ++i) bands.values[i] = Le16At(params, 2 * i);
    return bands;
}

std::vector<std::uint8_t> EncodeCaptureBands(const CaptureBands& bands) {
    std::vector<std::uint8_t> p(8);
    for (std::size_t i = 0; i < bands.values.size(); ++i) WriteLe16(&p[2 * i], bands.values[i]);
    return p;
}

std::optional<BlockResult> DecodeBlockResult(Params params) {
    if (params.size() != 1) return std::nullopt;
    if (params[0] == kReplyAccepted) return BlockResult::Written;
    if (params[0] == kReplyFailed) return BlockResult::Failed;
    // Any single byte other than accepted or failed gives Other, and EncodeBlockResult writes
    // kReplyFailed for both Failed and Other.
    return BlockResult::Other;
}

std::vector<std::uint8_t> EncodeBlockResult(BlockResult result) {
    return {result == BlockResult::Written ? kReplyAccepted : kReplyFailed};
}

std::optional<FirmwareProgress> DecodeFirmwareProgress(Params params) {
    if (params.size() != 2) return std::nullopt;
    return FirmwareProgress{params[0], params[1]};
}

std::vector<std::uint8_t> EncodeFirmwareProgress(const FirmwareProgress& progress) {
    return {progress.step, progress.percent};
}

std::optional<std::uint16_t> DecodeShipping(Params params) {
    if (params.size() != 3) return std::nullopt;
    // Needs three bytes, but only the first two form the value; EncodeShipping writes the third as
    // zero.
    return Le16At(params, 0);
}

std::vector<std::uint8_t> EncodeShipping(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), 0};
}

bool SecurityEchoMatches(Params echo, Params expected) {
    // The expected block must be exactly kSecurityBlockSize bytes; the echo may be longer, and
    // only its first kSecurityBlockSize bytes are compared.
    if (expected.size() != kSecurityBlockSize || echo.size() < kSecurityBlockSize) return false;
    return std::equal(expected.begin(), expected.end(), echo.begin());
}

std::vector<std::uint8_t> EncodeSecurityEcho(Params received) {
    return {received.begin(), received.end()};
}

}  // namespace deskmate::protocol
