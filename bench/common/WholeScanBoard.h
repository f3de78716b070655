#pragma once
// The board every whole-scan row scans, and its own time: what a row's ratio is measured
// against. One place, so the rows of the different paths scan the same board the same way.
#include <chrono>

#include "protocol/Codes.h"
#include "sim/BoardSimulator.h"

namespace deskmate::bench {

// An R-30T that answers at once and scans for `scan`, colour at its standard resolution, on a
// link paced like full-speed USB when `paced` (else unlimited).
inline void SetUpWholeScanBoard(sim::BoardSimulator& board, std::chrono::milliseconds scan,
                                bool paced) {
    auto timings = sim::BoardTimings::Uniform(std::chrono::milliseconds(0));
    timings.scan = scan;
    board.SetTimings(timings);
    board.SetSetting(protocol::Code::Resolution, 1);
    board.SetSetting(protocol::Code::ColorMode, 0);
    board.SetLinkPace(paced ? sim::kFullSpeedUsbPace : 0);
}

// The time the board's image alone takes on the link: none when the link is unlimited.
inline double LinkMs(const sim::BoardSimulator::ImageInfo& image, bool paced) {
    return paced ? double(image.bytes.size()) * 1000.0 / double(sim::kFullSpeedUsbPace) : 0.0;
}

}  // namespace deskmate::bench
