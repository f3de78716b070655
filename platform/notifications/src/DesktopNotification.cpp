#include "platform/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace deskmate::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
// A service that does not answer within this is as good as absent: the caller falls back.
constexpr int kCallTimeoutMs = 2000;
// The notice stays until the user dismisses it: it says what to do, not what just happened.
constexpr int kNoExpiry = 0;

bool ServiceReachable(QDBusConnection& bus) {
    QDBusConnectionInterface* registry = bus.interface();
    if (registry == nullptr) return false;
    if (registry->isServiceRegistered(kService).value()) return true;
    // Most notification daemons are started by the bus on the first call.
    return registry->activatableServiceNames().value().contains(kService);
}

}  // namespace

bool ShowDesktopNotification(const QString& applicationName, const QString& summary,
                             const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !ServiceReachable(bus)) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    call << applicationName << 0u << QString() << summary << body << QStringList() << QVariantMap()
         << kNoExpiry;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace deskmate::platform
