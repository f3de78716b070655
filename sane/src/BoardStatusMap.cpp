#include "BoardStatusMap.h"

#include "protocol/ErrorCodes.h"

namespace deskmate::sane {
namespace {

// Errors of the board's own jobs (printer, memory stick) stay on the board until someone
// clears them there: the board is busy for us. The scanner's errors are I/O errors, and a
// sheet whose page boundary is not found is the board's paper jam.
SANE_Status StatusForError(std::uint8_t error) {
    switch (error) {
        case 4:  // E4 scanner error
        case 5:  // E5 internal error
            return SANE_STATUS_IO_ERROR;
        case 9:  // E6 page boundary not found: the sheet is stuck between pages
            return SANE_STATUS_JAMMED;
        default:
            return SANE_STATUS_DEVICE_BUSY;
    }
}

}  // namespace

BoardRefusal RefusalFor(std::uint8_t state, std::uint8_t error, protocol::StateTextTable table) {
    const protocol::StatusText stateText = protocol::StateText(state, table);
    if (state == protocol::kStateFirmwareUpdate || error == protocol::kNoError) {
        // Printing, feeding, saving, setup modes, firmware update: the board is busy.
        return {SANE_STATUS_DEVICE_BUSY,
                stateText.defaultText ? stateText.defaultText : "the board is busy"};
    }
    return {StatusForError(error), protocol::ErrorText(error).defaultText};
}

}  // namespace deskmate::sane
