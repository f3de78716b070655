#pragma once
// The firmware-start request (code 24): the host announces a firmware file to the board's boot
// loader by name and size before it sends the file itself (code 26). The board answers with one
// byte, 0xFC while it is not in update mode.
//
// Parameters: the name (at most 31 bytes), 0x00, the size (32-bit little-endian), 0x00, 0x53.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace deskmate::protocol {

inline constexpr std::size_t kFirmwareNameMax = 31;
// The last parameter byte of the request: the letter S.
inline constexpr std::uint8_t kFirmwareStartTag = 0x53;

struct FirmwareStart {
    std::string name;  // at most kFirmwareNameMax bytes, no NUL
    std::uint32_t size = 0;

    bool operator==(const FirmwareStart&) const = default;
};

// The request's parameters; a longer name is cut to its first 31 bytes.
std::vector<std::uint8_t> EncodeFirmwareStart(const FirmwareStart& start);
// Nothing unless the parameters are exactly name, NUL, size, 0x00, 0x53 with a name of at most
// 31 bytes.
std::optional<FirmwareStart> DecodeFirmwareStart(std::span<const std::uint8_t> params);

}  // namespace deskmate::protocol
