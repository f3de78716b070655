#pragma once
// Asks the board what it is before the scan: the one device-information exchange, on a link
// opened for it and closed again before the data source opens its own (the board serves one
// client at a time). Also tells, after a scan that delivered nothing, whether the board is
// still there.

#include <chrono>
#include <optional>
#include <string>

namespace deskmate::scancli {

struct ProbeResult {
    bool reachable = false;   // the link opened and the board attached
    bool answered = false;    // the device information came back
    bool updateMode = false;  // the board refused: it is in firmware-update mode
    std::string modelName;    // as the board reports it ("V-8", "R-30T", ...)
    // The density and width of a sheet at standard resolution (0 when the board did not say).
    int dotsPerInch = 0;
    int sheetWidth = 0;
};

// Opens the link, waits (bounded by `attachWait`) for the board, asks for its device
// information (bounded by `replyWait`), closes the link.
ProbeResult ProbeBoard(std::chrono::milliseconds attachWait, std::chrono::milliseconds replyWait);

}  // namespace deskmate::scancli
