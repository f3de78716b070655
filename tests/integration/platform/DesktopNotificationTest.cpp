// The notice a desktop without a tray gets: through a real session bus (a private dbus-daemon),
// refused while no notification service is there, taken with the texts a service needs once one
// is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <QVariantList>
#include <mutex>
#include <vector>

#include "platform/DesktopNotification.h"

namespace deskmate::platform {
namespace {

// The service's side as a notification daemon has it: every Notify call recorded and answered
// with a notice number. Lives on a thread of its own, so the caller's blocking call is served.
class NotificationService : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Notify")) return false;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(message.arguments());
        }
        connection.send(message.createReply(QVariant::fromValue(7u)));
        return true;
    }
    std::vector<QVariantList> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

  private:
    std::mutex m_mutex;
    std::vector<QVariantList> m_calls;
};

TEST(DesktopNotification, RefusedWithoutAServiceAndTakenWholeByOne) {
    int argc = 1;
    char name[] = "desktop_notification_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(5000)) GTEST_SKIP() << "no dbus-daemon (scripts/install-deps)";
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    // The process's session bus is the private one from here on.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);

    EXPECT_FALSE(ShowDesktopNotification(QStringLiteral("VANTOR DESKMATE"),
                                         QStringLiteral("summary"), QStringLiteral("body")));

    QThread serviceThread;
    serviceThread.start();
    NotificationService service;
    service.moveToThread(&serviceThread);
    QDBusConnection daemon =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("daemon"));
    ASSERT_TRUE(daemon.isConnected());
    ASSERT_TRUE(
        daemon.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(daemon.registerService(QStringLiteral("org.freedesktop.Notifications")));

    EXPECT_TRUE(ShowDesktopNotification(QStringLiteral("VANTOR DESKMATE"),
                                        QStringLiteral("VANTOR DESKMATE"),
                                        QStringLiteral("本体が見つかりません。")));
    const std::vector<QVariantList> calls = service.Calls();
    ASSERT_EQ(calls.size(), 1u);
    const QVariantList& args = calls[0];
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("VANTOR DESKMATE"));  // application
    EXPECT_EQ(args[1].toUInt(), 0u);                                   // a new notice
    EXPECT_EQ(args[3].toString(), QStringLiteral("VANTOR DESKMATE"));  // summary
    EXPECT_EQ(args[4].toString(), QStringLiteral("本体が見つかりません。"));
    EXPECT_EQ(args[7].toInt(), 0) << "stays until the user dismisses it";

    daemon.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("daemon"));
    serviceThread.quit();
    serviceThread.wait();
    bus.kill();
    bus.waitForFinished(5000);
}

}  // namespace
}  // namespace deskmate::platform
