/*
 * Turns the board's state byte (P0 of the status reply) into a text key with a default text, and
 * into a reaction for the caller. StateText picks between two tables, the V-8's and the one every
 * other table value uses, and both fall back to the shared CommonText. ReactionToState uses a
 * single mapping for all families. The same number can mean different things per table: 16 is
 * acquiring-to-PC on the V-8 but image transfer elsewhere.
 */
#include "protocol/BoardStates.h"

namespace deskmate::protocol {

namespace {

// Default-constructed: this is what StateText returns for states 0 and 14.
constexpr StatusText kUnchanged{};
constexpr StatusText kOther{"MsgErrorOTHER", "ERROR"};
constexpr StatusText kStandby{"MsgStatusStandby", "Ready"};
constexpr StatusText kScanPrint{"MsgStatusScanPrint", "Scanning and print is in progress..."};
constexpr StatusText kScanMemory{"MsgStatusScanMemory", "Scanning and save is in progress..."};
constexpr StatusText kMemory{"MsgStatusMemory", "Save is in progress..."};
constexpr StatusText kFeed{"MsgStatusFeed", "Sheet-scroll is in progress..."};
constexpr StatusText kScanPcR30{"MsgStatusScanPC", "Acquiring image from R-30..."};
constexpr StatusText kScanPcV8{"MsgStatusScanPC", "Acquiring image from V-8..."};
constexpr StatusText kTransImage{"MsgStatusTransImage", "Image transfer is in progress..."};
constexpr StatusText kSecurity{"MsgStatusSecurity",
                               "The lumaslate unit is in security-setup mode."};
constexpr StatusText kHeaderFooter{"MsgStatusHF",
                                   "The lumaslate unit is in header/footer-setup mode."};
constexpr StatusText kSpecial{"MsgStatusSP", "The lumaslate unit is in special-operation mode."};
constexpr const char* kIplText = "The lumaslate unit is in firmware-update mode.";
// The firmware-update state 252 has the same default text in both tables but a different key in
// each.
constexpr StatusText kIplR30{"MsgStatusIpl", kIplText};
constexpr StatusText kIplV8{"MsgIplError", kIplText};

// States both tables share. Any state not listed here, state 4 among them, gets the generic error
// text.
StatusText CommonText(std::uint8_t state) {
    switch (state) {
        case 1:
            return kStandby;
        case 2:
            return kScanPrint;
        case 3:
            return kScanMemory;
        case 5:
            return kMemory;
        case 6:
            return kFeed;
        default:
            return kOther;
    }
}

}  // namespace

StatusText StateText(std::uint8_t state, StateTextTable table) {
    // This check comes before the table split, so 0 and 14 give the unchanged text for either
    // table.
    if (state == 0 || state == 14) return kUnchanged;
    if (table == StateTextTable::V8) {
        switch (state) {
            case 16:
                return kScanPcV8;
            case 17:
                return kTransImage;
            case 252:
                return kIplV8;
            default:
                return CommonText(state);
        }
    }
    // Any table value other than V8 uses this mapping, which has the security, header/footer and
    // special-operation states the V-8 mapping lacks.
    switch (state) {
        case 15:
            return kScanPcR30;
        case 16:
            return kTransImage;
        case 18:
        case 19:
            return kSecurity;
        case 20:
        case 21:
            return kHeaderFooter;
        case 22:
            return kFeed;
        case 24:
            return kSpecial;
        case 252:
            return kIplR30;
        default:
            return CommonText(state);
    }
}

// Does not depend on the text table. State 14 gets no text yet counts as idle-not-ready here.
// Every state not listed, 252 and 17 included, gets LeaveFlags.
StateReaction ReactionToState(std::uint8_t state) {
    switch (state) {
        case 0:
            return StateReaction::Busy;
        case 1:
            return StateReaction::Ready;
        case 2:
        case 3:
        case 5:
        case 6:
        case 15:
        case 22:
        case 27:
        case 28:
            return StateReaction::OperationInProgress;
        case 14:
        case 16:
        case 20:
        case 21:
        case 24:
        case 25:
        case 26:
        case 29:
        case 30:
        case 31:
            return StateReaction::IdleNotReady;
        default:
            return StateReaction::LeaveFlags;
    }
}

}  // namespace deskmate::protocol
