/*
 * Maps a board's error byte to a message key and an English default text: 0 gives an empty pair,
 * and any code above 9 gives a generic pair.
 */
#include "protocol/ErrorCodes.h"

namespace deskmate::protocol {

StatusText ErrorText(std::uint8_t code) {
    switch (code) {
        case 0:
            // No error: the returned StatusText is value-initialised.
            return {};
        case 1:
            return {"MsgErrorE1", "(E1 ERROR)Printer error."};
        case 2:
            return {"MsgErrorE2", "(E2 ERROR)Cannot recognize the USB memory device."};
        case 3:
            return {"MsgErrorE3", "(E3 ERROR)Cannot save to the USB memory device."};
        case 4:
            return {"MsgErrorE4", "(E4 ERROR)Scanner error."};
        case 5:
            return {"MsgErrorE5", "(E5 ERROR)Internal error."};
        case 6:
            return {"MsgErrorUS", "(US ERROR)No USB memory device."};
        case 7:
            return {"MsgErrorFL", "(FL ERROR)The USB memory device is full."};
        case 8:
            return {"MsgErrorEL", "(EL ERROR)This printer is not supported."};
        case 9:
            return {"MsgErrorE6", "(E6 ERROR)Cannot found page boundary."};
        default:
            // Every unlisted code, 10 through 255, shares this one key and text.
            return {"MsgErrorOTHER", "ERROR"};
    }
}

}  // namespace deskmate::protocol
