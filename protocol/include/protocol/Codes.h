#pragma once
// Command and reply codes spoken with the board, and the special reply values.

#include <cstdint>

namespace deskmate::protocol {

// USB identity of every board of the family; the only device the transport is asked to open.
inline constexpr std::uint16_t kVendorId = 0x1335;
inline constexpr std::uint16_t kProductId = 0x1006;

enum class Code : std::uint8_t {
    DeviceInfo = 1,
    Versions = 2,
    Status = 10,
    StartScan = 11,
    SendImage = 12,
    Key = 13,
    ColorMode = 14,
    Density = 15,
    ImageFileType = 16,
    Installation = 17,
    DateTime = 18,
    TimeStamp = 19,
    PaperSize = 20,
    BindingMargin = 21,
    PrintRatio = 22,
    DataRatio = 23,
    FirmwareStart = 24,
    FirmwareData = 26,
    FirmwareProgress = 28,
    SecurityBlock = 29,
    TimeStampFormat = 33,
    ShippingDestination = 34,
    TemporaryCertification = 35,
    Resolution = 36,
    HeaderFooterPrinting = 39,
    DataBlock = 40,
    CaptureBands = 41,
    EraseReminder = 42,
    ColorProhibition = 43,
    FactoryFlag = 44,
    TestScan = 76,
    Inspection = 77,
    InspectionQuery = 140,
    ConfirmationQuery = 148,
};

constexpr std::uint8_t ToByte(Code code) {
    return static_cast<std::uint8_t>(code);
}

// Codes the board knows that the main application never sends (3 to 9, 25, 27, 30 to 32, 38):
// an answer carrying one is dropped, while any other code the application has no conversation
// for is taken as the end of a service action.
bool IsNeverAskedCode(std::uint8_t code);

// A short name for logs ("Status", "ColorMode"); "Code<n>" for codes the board never uses.
const char* CodeName(std::uint8_t code);

// Values of P0 that are never a setting value. A receiver leaves its mirror unchanged on them.
inline constexpr std::uint8_t kReplyAccepted = 0xF0;  // block written
inline constexpr std::uint8_t kReplyRefused = 0xFC;   // refused in the board's current mode
inline constexpr std::uint8_t kReplyReservedFD = 0xFD;
inline constexpr std::uint8_t kReplyReservedFE = 0xFE;
inline constexpr std::uint8_t kReplyFailed = 0xFF;  // block not written

constexpr bool IsSpecialValue(std::uint8_t p0) {
    return p0 == kReplyAccepted || p0 >= kReplyRefused;
}

// Length field of the two data blocks sent with code 40 (payload + code byte).
inline constexpr std::uint32_t kHeaderFooterBlockSize = 294912;
inline constexpr std::uint32_t kFactoryResetBlockSize = 4096;

}  // namespace deskmate::protocol
