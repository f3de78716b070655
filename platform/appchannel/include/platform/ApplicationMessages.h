#pragma once
// The running application's channel as every program of the system names it, without Qt: its
// name and the numbers of the messages other processes send over it (one 32-bit little-endian
// integer per connection). The SANE backend and the data sources speak it from inside other
// programs, where no Qt may be assumed.

#include <cstdint>
#include <string_view>

namespace deskmate::platform {

inline constexpr std::string_view kApplicationChannelSocketName = "VANTOR DESKMATE Program";

// A second start of the application: show the panel.
inline constexpr std::uint32_t kShowPanelMessage = 1064;
// The driver removal tool: let go of the board and end.
inline constexpr std::uint32_t kReleaseDeviceMessage = 1074;
// Another program of this user wants the board: let go of it for a while and take it back when
// that program says it is done (or after a short grace, once the board is free again).
inline constexpr std::uint32_t kLendBoardMessage = 1075;
// The program that borrowed the board has closed its link.
inline constexpr std::uint32_t kBoardReturnedMessage = 1076;

}  // namespace deskmate::platform
