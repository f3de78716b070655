/*
 * Answers two questions about one-byte protocol codes: whether a byte is in a fixed set, which
 * IsNeverAskedCode finds by linear search, and what name to print for it. CodeName gives each
 * known Code enumerator its own literal. Any other byte gets a name from a static table of 256
 * strings, built once on first use, so the returned pointer stays valid for the rest of the
 * program.
 */
#include "protocol/Codes.h"

#include <algorithm>
#include <array>
#include <string>

namespace deskmate::protocol {

namespace {

// Thirteen entries, searched linearly: their order does not matter, and a duplicate entry would
// change no result.
constexpr std::array<std::uint8_t, 13> kNeverAskedCodes{3,  4,  5,  6,  7,  8, 9,
                                                        25, 27, 30, 31, 32, 38};

}  // namespace

// True only for a byte equal to one of the entries; 0 and every value above the largest entry give
// false.
bool IsNeverAskedCode(std::uint8_t code) {
    return std::find(kNeverAskedCodes.begin(), kNeverAskedCodes.end(), code) !=
           kNeverAskedCodes.end();
}

const char* CodeName(std::uint8_t code) {
    // The byte is cast to Code without a range check; a byte that matches no case falls through
    // past the switch to the generated names.
    switch (static_cast<Code>(code)) {
        case Code::DeviceInfo:
            return "DeviceInfo";
        case Code::Versions:
            return "Versions";
        case Code::Status:
            return "Status";
        case Code::StartScan:
            return "StartScan";
        case Code::SendImage:
            return "SendImage";
        case Code::Key:
            return "Key";
        case Code::ColorMode:
            return "ColorMode";
        case Code::Density:
            return "Density";
        case Code::ImageFileType:
            return "ImageFileType";
        case Code::Installation:
            return "Installation";
        case Code::DateTime:
            return "DateTime";
        case Code::TimeStamp:
            return "TimeStamp";
        case Code::PaperSize:
            return "PaperSize";
        case Code::BindingMargin:
            return "BindingMargin";
        case Code::PrintRatio:
            return "PrintRatio";
        case Code::DataRatio:
            return "DataRatio";
        case Code::FirmwareStart:
            return "FirmwareStart";
        case Code::FirmwareData:
            return "FirmwareData";
        case Code::FirmwareProgress:
            return "FirmwareProgress";
        case Code::SecurityBlock:
            return "SecurityBlock";
        case Code::TimeStampFormat:
            return "TimeStampFormat";
        case Code::ShippingDestination:
            return "ShippingDestination";
        case Code::TemporaryCertification:
            return "TemporaryCertification";
        case Code::Resolution:
            return "Resolution";
        case Code::HeaderFooterPrinting:
            return "HeaderFooterPrinting";
        case Code::DataBlock:
            return "DataBlock";
        case Code::CaptureBands:
            return "CaptureBands";
        case Code::EraseReminder:
            return "EraseReminder";
        case Code::ColorProhibition:
            return "ColorProhibition";
        case Code::FactoryFlag:
            return "FactoryFlag";
        case Code::TestScan:
            return "TestScan";
        case Code::Inspection:
            return "Inspection";
        case Code::InspectionQuery:
            return "InspectionQuery";
        case Code::ConfirmationQuery:
            return "ConfirmationQuery";
    }
    // Unknown codes get a stable name of their own so log lines stay readable.
    static const std::array<std::string, 256> kUnknownNames = [] {
        std::array<std::string, 256> names;
        // Built without leading zeros, so byte 200 becomes "Code200" and byte 7 becomes "Code7".
        for (int i = 0; i < 256; ++i) names[i] = "Code" + std::to_string(i);
        return names;
    }();
    // The pointer refers to a function-local static, so it lives until program exit; the lambda
    // runs exactly once, because local static initialisation is thread-safe in C++11 and later.
    return kUnknownNames[code].c_str();
}

}  // namespace deskmate::protocol
