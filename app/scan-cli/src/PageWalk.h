#pragma once
// The sheet's walk between the scans of an all-pages run: a link of its own, opened for the
// walk and closed before the data source opens its own (the board serves one client at a time),
// on which the page tour's keys go out and the board's status comes back.

#include <chrono>
#include <cstdint>

#include "client/PageTour.h"

namespace deskmate::scancli {

struct WalkResult {
    enum class End {
        AtPage,      // the tour's Scan step: the sheet stands on `page`
        Finished,    // the sheet is back where it started
        BoardError,  // the board reports `error`
        NoBoard,     // the link did not open or the board never attached
        Removed,     // the board went away during the walk
        TimedOut,    // the board stopped answering, or the sheet never arrived
    };
    End end = End::NoBoard;
    int page = 0;
    std::uint8_t error = 0;
};

// Drives `tour` until it says to scan or ends. `attachWait` bounds the attach, `limit` the walk
// to one page (replies that do not come count against it too). Serves Qt's events meanwhile.
WalkResult WalkTour(client::PageTour& tour, std::chrono::milliseconds attachWait,
                    std::chrono::milliseconds limit);

}  // namespace deskmate::scancli
