#pragma once
// What a frontend hears when the board will not scan: its state or error as a SANE status, with
// the board's own text for the debug output.

#include <sane/sane.h>

#include <cstdint>

#include "protocol/BoardStates.h"

namespace deskmate::sane {

struct BoardRefusal {
    SANE_Status status = SANE_STATUS_IO_ERROR;
    const char* text = "";
};

// For a status reply that stops the scan: an error code (unless the board is updating its
// firmware) or a state other than busy, standby, scanning and transfer.
BoardRefusal RefusalFor(std::uint8_t state, std::uint8_t error, protocol::StateTextTable table);

}  // namespace deskmate::sane
