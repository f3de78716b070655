/*
 * Board-independent rules of the staff pages. It reads the two-digit major and minor numbers out
 * of the firmware text and gates the R-30U item and the factory-flag steps on them. It turns the
 * shipping value and the setting mirrors into QC verdicts. It also maps an inspection selection to
 * its colour, key, wait and status check.
 */
#include "settings/StaffChecks.h"

namespace deskmate::settings {

namespace {

// Both characters must exist and be ASCII digits; "V08.00" at position 1 gives 8.
std::optional<int> TwoDigits(std::string_view text, std::size_t at) {
    if (text.size() < at + 2) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Only R-30 series records are parsed, so any other board fails both firmware gates.
std::optional<FirmwareNumber> RecordNumber(const device::SessionRecord& record) {
    if (!record.isR30) return std::nullopt;
    return ParseFirmwareNumber(record.FirmwareVersion().toStdString());
}

}  // namespace

// "V10.02" gives major 10 (characters 1 and 2) and minor 2 (characters 4 and 5). "V8.00" gives
// nothing, because '.' sits at index 2.
std::optional<FirmwareNumber> ParseFirmwareNumber(std::string_view version) {
    const std::optional<int> major = TwoDigits(version, 1);
    const std::optional<int> minor = TwoDigits(version, 4);
    if (!major || !minor) return std::nullopt;
    return FirmwareNumber{*major, *minor};
}

bool OffersR30U(const device::SessionRecord& record) {
    const auto number = RecordNumber(record);
    // The major number must be 8 or higher: "V07.99" gives false, "V08.00" true.
    return number && number->major > 7 && number->minor >= 0;
}

bool RunsFactoryFlagSteps(const device::SessionRecord& record) {
    const auto number = RecordNumber(record);
    // The major number must be 10 or higher: "V09.50" gives false, "V10.00" true.
    return number && number->major > 9 && number->minor >= 0;
}

Verdict ShippingVerdict(int shippingValue) {
    // Only 0xFFFF reads as OK; a value of 30 shows "unknown30 min.".
    if (shippingValue == 0xFFFF) return {"OK", true};
    return {"unknown" + std::to_string(shippingValue) + " min.", false};
}

std::vector<std::string> SettingsCheckLines(device::Model model,
                                            const device::SessionRecord& record) {
    struct Check {
        bool failed;
        const char* line;
    };
    std::vector<Check> checks;
    // The V-8 expectations match DefaultOf's V-8 items: colour 1, time stamp 1, print ratio 1 and
    // 0 elsewhere.
    if (model == device::Model::V8) {
        checks = {
            {record.colourMode != 1, "NG:Color"},
            {record.density != 0, "NG:Density"},
            {record.bindingMargin != 0, "NG:Margin"},
            {record.paperSize != 0, "NG:PaperSize"},
            {record.timeStamp != 1, "NG:TimeStamp"},
            {record.timeStampFormat != 0, "NG:TimeStampType"},
            {record.printRatio != 1, "NG:CompMode"},
            {record.imageFileType != 0, "NG:FileType"},
            {record.installation != 0, "NG:Orientation"},
        };
    } else if (model != device::Model::None) {
        // Only the T-30 adds colour and density checks ahead of the shared list; other identified
        // models start with the shared list.
        if (model == device::Model::T30) {
            checks = {{record.colourMode != 0, "NG:Color"}, {record.density != 0, "NG:Density"}};
        }
        // A monochrome R-30U reports 2; only a board that reports prohibition 1 fails.
        checks.insert(checks.end(), {
                                        {record.paperSize != 0, "NG:PaperSize"},
                                        {record.printRatio != 1, "NG:CompMode"},
                                        {record.imageFileType != 1, "NG:FileType"},
                                        {record.eraseReminder != 0, "NG:Check Erace"},
                                        {record.headerFooterPrinting != 1, "NG:Header Footer"},
                                        {record.colourProhibition == 1, "NG:No Color"},
                                        {record.resolution != 0, "NG:Resolution"},
                                        {record.dataRatio != 1, "NG:DAta Compression"},
                                    });
    }
    // Only failed checks give lines, kept in the order of the checks.
    std::vector<std::string> lines;
    for (const Check& check : checks) {
        if (check.failed) lines.emplace_back(check.line);
    }
    return lines;
}

Verdict SettingsVerdict(const std::vector<std::string>& lines, int colourProhibition) {
    // Any NG line decides the verdict whatever the prohibition is. With no lines, prohibition 2
    // adds the U type mark.
    if (!lines.empty()) return {"NG", false};
    return {colourProhibition == 2 ? "OK : U type" : "OK", true};
}

// The Color tests send colour 1 and the Mono tests colour 0; key 1 is memory, 2 print and 3 feed.
// The wait index equals the selection, so 4 (Print(Color)) sends colour 1, presses key 2 and waits
// TestWait[4]. The default case covers 0 and any other value: no colour, no key, wait index 0 and
// no status check.
InspectionStep InspectionStepFor(int selection) {
    switch (selection) {
        case 1:
            return {0, 1, 1, true};
        case 2:
            return {1, 1, 2, true};
        case 3:
            return {0, 2, 3, true};
        case 4:
            return {1, 2, 4, true};
        case 5:
            return {std::nullopt, 3, 5, true};
        default:
            return {std::nullopt, std::nullopt, 0, false};
    }
}

}  // namespace deskmate::settings
