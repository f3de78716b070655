#pragma once
// What a simulated board is: its model name and code, versions, colour capability, sheet
// geometry and how long its operations take.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Keys.h"
#include "protocol/ModelCodes.h"

namespace deskmate::sim {

using Millis = std::chrono::milliseconds;

// Durations of the board's own operations. Tests shorten them to a few milliseconds.
struct BoardTimings {
    Millis print{8000};           // state 2: scan and print a copy
    Millis feed{4000};            // state 6: scroll the sheet by one screen
    Millis memory{6000};          // state 3: scan and save to the memory stick (V-8 key)
    Millis scan{5000};            // state 15 (V-8: 16): scanning for the PC
    Millis pageMove{2000};        // state 22 per page passed
    Millis pageSettle{500};       // state 29 once the sheet has stopped
    Millis firmwareStep{400};     // between two firmware progress reports
    Millis whiteReference{3000};  // white-reference measurement (inspection value 0x80)

    // Every duration set to `d` (tests).
    static BoardTimings Uniform(Millis d);
};

struct BoardModel {
    std::string name = "R-30T";  // reported in the device information (at most 9 characters)
    protocol::ModelFamily family = protocol::ModelFamily::R30;
    std::uint8_t modelCode = protocol::ToByte(protocol::ModelCode::R30);
    std::string firmwareVersion = "V10.02";  // at most 6 characters
    std::string iplVersion = "IPL-V1.03";    // at most 12 characters
    // Value of the colour-mode prohibition setting at power-on: 0 colour allowed, 1 prohibited,
    // 2 the monochrome model (R-30U).
    std::uint8_t colorProhibition = 0;
    // V-8: P14 of the device information; 1 sends the sheet line by line (top line first)
    // instead of column by column (each column from the bottom line up).
    bool rotatedLayout = false;
    int pages = 1;  // 5
    BoardTimings timings{};
    // T-30: strip heights other than the printed 140 and 50 dots, for a board set up to print no
    // header (or no footer) strip at all; unset, the usual heights.
    std::optional<int> headerBandLines;
    std::optional<int> footerBandLines;

    // Sheet geometry in pixels as the sheet is seen, at the standard resolution. High resolution
    // (setting 36 = 1) doubles both on every model but the V-8. The V-8 sends its sheet as
    // groups: one group per column (a = width, b = height), or with the rotated layout one group
    // per line (a = height, b = width).
    int SheetWidth() const;
    int SheetHeight() const;
    // Wide boards (model codes 0x57 and 0x77) have a sheet a third wider.
    bool IsWide() const { return protocol::HasWideSheet(modelCode); }
    // T-30: header and footer band heights in scan lines at the standard resolution (the
    // printed strips, 140 and 50 dots). With header/footer printing on, the T-30 image holds
    // the header band, the sheet and the footer band, in this order.
    int HeaderBand() const;
    int FooterBand() const;

    // The model by its product name: "V-8", "R-30L", "R-30T", "R-30U", "R-35", "T-30L", "T-30T".
    static std::optional<BoardModel> ForName(std::string_view productName);
    static std::vector<std::string> ProductNames();
};

}  // namespace deskmate::sim
