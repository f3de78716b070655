#pragma once
// A passing notice through the desktop's notification service (org.freedesktop.Notifications on
// the session bus): the way a desktop without a tray still shows what a tray balloon would.
//
// Threads: GUI thread (one short D-Bus call; the service answers at once or not at all).

#include <QString>

namespace deskmate::platform {

// True when the service took the notice. False when there is no session bus, no notification
// service on it (running or startable), or the call failed: the caller shows the notice itself.
bool ShowDesktopNotification(const QString& applicationName, const QString& summary,
                             const QString& body);

}  // namespace deskmate::platform
