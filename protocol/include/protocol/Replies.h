#pragma once
// Typed replies: the layout of every reply the host reads, decoded from and encoded into the
// parameters P0, P1, … of a packet (the frame is Packet.h's business). The board simulator
// encodes its replies with these encoders, so the host and the simulator share one layout.
//
// Decoders take the parameters as they arrived and never read past them: a byte the reply
// does not carry reads as 0, as the conversations have always treated a short reply. Which
// replies a conversation accepts (length, special values) stays the conversation's rule; the
// helpers below name the common ones.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace deskmate::protocol {

using Params = std::span<const std::uint8_t>;

// P0 of a one-byte reply is 0xFC: the board refuses in its current mode (device information
// and keys in firmware-update mode, firmware start outside it).
bool IsRefusal(Params params);

// A setting reply carrying a value: exactly one parameter (N = 2) that is no special value.
std::optional<std::uint8_t> SettingValue(Params params);
std::vector<std::uint8_t> EncodeSettingValue(std::uint8_t value);

// ---- device information (code 1)

inline constexpr std::size_t kModelNameOffset = 15;
inline constexpr std::size_t kModelNameMax = 9;  // NUL-terminated in a 10-byte field

struct DeviceInfo {
    std::uint8_t modelCode = 0;      // P0
    std::uint16_t sheetWidth = 0;    // P1-P2
    std::uint16_t sheetHeight = 0;   // P3-P4
    std::uint8_t dotsPerInch = 0;    // P5
    std::uint32_t serialNumber = 0;  // P6-P9
    std::uint32_t imageBytes = 0;    // P10-P13
    std::uint8_t layout = 0;         // P14: the V-8 sends its sheet line by line (rotated) when 1
    std::string modelName;           // P15 on, at most 9 characters

    bool RotatedLayout() const { return layout == 1; }
    bool operator==(const DeviceInfo&) const = default;
};

DeviceInfo DecodeDeviceInfo(Params params);
std::vector<std::uint8_t> EncodeDeviceInfo(const DeviceInfo& info);
// P1 to P13 as the board sent them (the data sources keep them).
std::vector<std::uint8_t> DeviceValues(Params params);

// ---- versions (code 2)

inline constexpr std::size_t kIplVersionOffset = 7;
inline constexpr std::size_t kFirmwareVersionMax = 6;
inline constexpr std::size_t kIplVersionMax = 12;

struct Versions {
    std::string firmware;  // P0 on, ends before P7
    std::string ipl;       // P7 on

    bool operator==(const Versions&) const = default;
};

Versions DecodeVersions(Params params);
std::vector<std::uint8_t> EncodeVersions(const Versions& versions);

// ---- status (code 10)

struct Status {
    std::uint8_t state = 0;     // P0
    std::uint8_t progress = 0;  // P3, percent
    std::uint8_t error = 0;     // P5
    // The R-35 only (P6 to P8).
    std::uint8_t currentPage = 0;
    std::uint8_t pageP7 = 0;
    std::uint8_t destinationPage = 0;

    bool operator==(const Status&) const = default;
};

Status DecodeStatus(Params params);
// Six parameters, nine with the R-35's pages.
std::vector<std::uint8_t> EncodeStatus(const Status& status, bool withPages);

// ---- date and time (code 18), the reply and the set command alike

struct BoardDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    bool operator==(const BoardDateTime&) const = default;
};

// Used when the reply carries more than P0 and P0 is no special value.
std::optional<BoardDateTime> DecodeDateTime(Params params);
std::vector<std::uint8_t> EncodeDateTime(const BoardDateTime& time);

// ---- capture bands (code 41)

struct CaptureBands {
    // Header band height, (not used), footer band height, (not used), in scan lines.
    std::array<std::uint16_t, 4> values{};

    std::uint16_t Header() const { return values[0]; }
    std::uint16_t Footer() const { return values[2]; }
    bool operator==(const CaptureBands&) const = default;
};

// Used when the reply is exactly eight bytes and P0 is no special value.
std::optional<CaptureBands> DecodeCaptureBands(Params params);
std::vector<std::uint8_t> EncodeCaptureBands(const CaptureBands& bands);

// ---- data block result (code 40)

enum class BlockResult { Written, Failed, Other };

// Exactly one parameter: 0xF0 written, 0xFF failed; nothing for another length.
std::optional<BlockResult> DecodeBlockResult(Params params);
std::vector<std::uint8_t> EncodeBlockResult(BlockResult result);

// ---- firmware progress (code 28)

struct FirmwareProgress {
    std::uint8_t step = 0;     // 0 receiving, 1 converting, 2 erasing, 3 writing
    std::uint8_t percent = 0;  // of that step; step 3 at 100 is the end

    bool Done() const { return step == 3 && percent == 100; }
    bool operator==(const FirmwareProgress&) const = default;
};

// Exactly two parameters.
std::optional<FirmwareProgress> DecodeFirmwareProgress(Params params);
std::vector<std::uint8_t> EncodeFirmwareProgress(const FirmwareProgress& progress);

// ---- shipping destination (code 34)

inline constexpr std::uint16_t kShippingConfirmed = 0xFFFF;

// Exactly three parameters; P0-P1 the value.
std::optional<std::uint16_t> DecodeShipping(Params params);
std::vector<std::uint8_t> EncodeShipping(std::uint16_t value);

// ---- lock block (code 29)

inline constexpr std::size_t kSecurityBlockSize = 40;

// The board echoes the encrypted lock block as it received it. True when the echo's first
// kSecurityBlockSize parameters equal `expected` (a shorter echo never matches).
bool SecurityEchoMatches(Params echo, Params expected);
std::vector<std::uint8_t> EncodeSecurityEcho(Params received);

}  // namespace deskmate::protocol
