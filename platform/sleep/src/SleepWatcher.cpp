/*
 * Turns logind's PrepareForSleep signal from the system bus into AboutToSleep or Resumed, chosen
 * by the signal's boolean argument.
 */
#include "platform/SleepWatcher.h"

#include <QDBusConnection>

namespace deskmate::platform {

SleepWatcher::SleepWatcher(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus the watcher stays inactive and never emits.
    if (!bus.isConnected()) return;
    m_active = bus.connect(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
}

void SleepWatcher::OnPrepareForSleep(bool sleeping) {
    // logind sends true before sleep and false after waking.
    if (sleeping) {
        emit AboutToSleep();
    } else {
        emit Resumed();
    }
}

}  // namespace deskmate::platform
