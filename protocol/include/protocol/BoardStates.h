#pragma once
// Board states (P0 of the status reply) with their text keys, default texts and the main
// application's reaction on its three state flags.

#include <cstdint>

namespace deskmate::protocol {

// Which data source's table a text lookup follows: the R-30 source (also used by the main
// application) or the V-8 source, which maps the states differently.
enum class StateTextTable { R30, V8 };

// A status text: its language-file key and the default text. A null key means
// "leave the text shown as it is".
struct StatusText {
    const char* key = nullptr;
    const char* defaultText = nullptr;
};

StatusText StateText(std::uint8_t state, StateTextTable table = StateTextTable::R30);

// The key loaded by both data sources but shown for no state.
inline constexpr StatusText kPrintStatusText{"MsgStatusPrint", "Print is in progress..."};

// What a status report does to the main application's flags (busy, operation in progress, ready).
enum class StateReaction {
    LeaveFlags,           // none of the three changes
    Busy,                 // busy set, the others cleared
    OperationInProgress,  // operation in progress set, the others cleared
    Ready,                // ready set, the others cleared
    IdleNotReady,         // all three cleared
};

StateReaction ReactionToState(std::uint8_t state);

// Named states the conversations depend on.
inline constexpr std::uint8_t kStateBusy = 0;
inline constexpr std::uint8_t kStateStandby = 1;
inline constexpr std::uint8_t kStateScanPrint = 2;
inline constexpr std::uint8_t kStateScanMemory = 3;
inline constexpr std::uint8_t kStateMemory = 5;
inline constexpr std::uint8_t kStateFeed = 6;
inline constexpr std::uint8_t kStateIdle = 14;
inline constexpr std::uint8_t kStateScanPC = 15;
inline constexpr std::uint8_t kStateTransImage = 16;
inline constexpr std::uint8_t kStateV8TransImage = 17;  // V-8: 16 is scanning, 17 the transfer
inline constexpr std::uint8_t kStateSecuritySetup = 18;
inline constexpr std::uint8_t kStateHeaderFooterSetup = 20;
inline constexpr std::uint8_t kStatePageMove = 22;
inline constexpr std::uint8_t kStateSpecialOperation = 24;
inline constexpr std::uint8_t kStatePageMoveEnd = 29;
inline constexpr std::uint8_t kStateFirmwareUpdate = 252;

}  // namespace deskmate::protocol
