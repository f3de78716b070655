#pragma once
// The staff pages' rules that need no board: the firmware number the shipping list and the
// factory-flag steps depend on, the QC page's verdicts and the inspection tests.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/SessionRecord.h"

namespace deskmate::settings {

// The firmware version text ("V08.00"): the major number is the two characters after the first,
// the minor number the two after the fourth.
struct FirmwareNumber {
    int major = 0;
    int minor = 0;
};
// Nothing when the text is too short or those characters are not digits (such a board offers
// neither the R-30U item nor the factory-flag steps).
std::optional<FirmwareNumber> ParseFirmwareNumber(std::string_view version);

// R-30 series boards from firmware 8 can be shipped as the monochrome R-30U.
bool OffersR30U(const device::SessionRecord& record);
// R-30 series boards from firmware 10 keep a factory flag that the shipping setting clears.
bool RunsFactoryFlagSteps(const device::SessionRecord& record);

struct Verdict {
    std::string text;
    bool ok = false;
};

// The shipping value as the QC page shows it: "OK", or "unknown" run together with the value
// and " min." (the minutes the board still needs).
Verdict ShippingVerdict(int shippingValue);

// One "NG:" line for every setting mirror that differs from the model's factory default, in the
// order the QC page lists them; nothing for a model not identified.
std::vector<std::string> SettingsCheckLines(device::Model model,
                                            const device::SessionRecord& record);
// "NG" when any line was found; otherwise "OK", with " : U type" on a monochrome R-30U.
Verdict SettingsVerdict(const std::vector<std::string>& lines, int colourProhibition);

// The inspection slots' tests (the V-8's keys: 1 memory, 2 print, 3 feed).
inline constexpr std::array<const char*, 6> kInspectionTestNames = {
    "None", "Memory(Mono)", "Memory(Color)", "Print(Mono)", "Print(Color)", "Feed"};

struct InspectionStep {
    std::optional<int> colour;        // the colour mode chosen and sent first (code 14)
    std::optional<std::uint8_t> key;  // the key pressed (code 13)
    std::size_t waitIndex = 0;        // TestWait[waitIndex] seconds
    bool checkStatus = false;         // the board's status error fails the slot
};
// A stored selection outside the list runs as "None".
InspectionStep InspectionStepFor(int selection);

}  // namespace deskmate::settings
