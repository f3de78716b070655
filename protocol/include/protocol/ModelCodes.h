#pragma once
// Model codes: P0 of the device-information reply. The data sources pick the image geometry by
// them and the settings page and the projector tell the wide board by its code; the main
// application identifies the model by its name instead.

#include <cstdint>

namespace deskmate::protocol {

enum class ModelCode : std::uint8_t {
    R35 = 0x35,
    R30 = 0x53,
    WideR30 = 0x57,  // the wide board: a sheet a third wider, markers further apart
    T30 = 0x73,
    WideT30 = 0x77,
};

constexpr std::uint8_t ToByte(ModelCode code) {
    return static_cast<std::uint8_t>(code);
}

// The wide board as the settings page and the projector know it (0x57 only).
inline constexpr std::uint8_t kWideBoardModelCode = ToByte(ModelCode::WideR30);

// One of the five codes the data sources know.
constexpr bool IsKnownModelCode(std::uint8_t code) {
    switch (static_cast<ModelCode>(code)) {
        case ModelCode::R35:
        case ModelCode::R30:
        case ModelCode::WideR30:
        case ModelCode::T30:
        case ModelCode::WideT30:
            return true;
    }
    return false;
}

// Both wide codes: their sheet is a third wider.
constexpr bool HasWideSheet(std::uint8_t code) {
    return code == ToByte(ModelCode::WideR30) || code == ToByte(ModelCode::WideT30);
}

// The data sources' model group: the codes of the boards with the standard-width sheet.
constexpr bool IsStandardWidthGroup(std::uint8_t code) {
    return code == ToByte(ModelCode::R35) || code == ToByte(ModelCode::R30) ||
           code == ToByte(ModelCode::T30);
}

// "R30", "WideR30", …; "Model<hex>" for any other code.
const char* ModelCodeName(std::uint8_t code);

}  // namespace deskmate::protocol
