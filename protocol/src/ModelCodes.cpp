/*
 * Names a board's model-code byte: five known codes get fixed names, and every other byte gets a
 * "Model0x.." string from a static table built once.
 */
#include "protocol/ModelCodes.h"

#include <array>
#include <cstdio>
#include <string>

namespace deskmate::protocol {

const char* ModelCodeName(std::uint8_t code) {
    switch (static_cast<ModelCode>(code)) {
        case ModelCode::R35:
            return "R35";
        case ModelCode::R30:
            return "R30";
        case ModelCode::WideR30:
            return "WideR30";
        case ModelCode::T30:
            return "T30";
        case ModelCode::WideT30:
            return "WideT30";
    }
    static const std::array<std::string, 256> kOthers = [] {
        std::array<std::string, 256> names;
        for (int i = 0; i < 256; ++i) {
            char name[16];
            // Two uppercase hex digits, so 10 becomes "Model0x0A"; the 16-byte buffer holds those
            // 9 characters and the NUL.
            std::snprintf(name, sizeof name, "Model0x%02X", i);
            names[static_cast<std::size_t>(i)] = name;
        }
        return names;
    }();
    return kOthers[code].c_str();
}

}  // namespace deskmate::protocol
