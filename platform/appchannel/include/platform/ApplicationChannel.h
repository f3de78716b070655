#pragma once
// The single-instance channel a running Vantor_dm holds, as the other programs of the system
// reach it: its name and the message numbers they send over it. The application posts each
// message it receives to its main window under the same number.

#include <QString>
#include <cstdint>

namespace deskmate::platform {

inline const QString kApplicationChannelName = QStringLiteral("VANTOR DESKMATE Program");

// A second start of the application: show the panel.
inline constexpr std::uint32_t kShowPanelMessage = 1064;
// The driver removal tool: let go of the board and end.
inline constexpr std::uint32_t kReleaseDeviceMessage = 1074;

}  // namespace deskmate::platform
