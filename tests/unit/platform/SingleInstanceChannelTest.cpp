#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QUuid>

#include "platform/EventLoopWaiter.h"
#include "platform/SingleInstanceChannel.h"

using deskmate::platform::EventLoopWaiter;
using deskmate::platform::SingleInstanceChannel;

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

QCoreApplication& App() {
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

// A unique name per test, so parallel runs never meet.
QString UniqueName() {
    return QStringLiteral("deskmate-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

TEST(SingleInstanceChannel, SecondClaimReachesTheFirstWithItsMessage) {
    App();
    const QString name = UniqueName();
    SingleInstanceChannel first(name);
    ASSERT_EQ(first.ClaimOrNotify(1064), SingleInstanceChannel::Claim::First);
    QSignalSpy spy(&first, &SingleInstanceChannel::MessageReceived);

    SingleInstanceChannel second(name);
    EXPECT_EQ(second.ClaimOrNotify(1064), SingleInstanceChannel::Claim::AlreadyRuns);
    EXPECT_FALSE(second.IsHolder());
    ASSERT_TRUE(SingleInstanceChannel::Send(name, 1074));

    EventLoopWaiter().Pumping(std::chrono::seconds(3), [&] { return spy.count() >= 2; });
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<std::uint32_t>(), 1064u);
    EXPECT_EQ(spy.at(1).at(0).value<std::uint32_t>(), 1074u);
}

TEST(SingleInstanceChannel, SocketIsOwnerOnlyAndGoneWithTheHolder) {
    App();
    const QString name = UniqueName();
    const QString path = SingleInstanceChannel::SocketPath(name);
    {
        SingleInstanceChannel holder(name);
        ASSERT_EQ(holder.ClaimOrNotify(1064), SingleInstanceChannel::Claim::First);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << "no access for group or others";
    }
    EXPECT_FALSE(SingleInstanceChannel::Send(name, 1064, 200));
}

TEST(SingleInstanceChannel, TakesOverASocketLeftByACrashedHolder) {
    App();
    const QString name = UniqueName();
    const QString path = SingleInstanceChannel::SocketPath(name);
    {
        // A listening socket whose file stays behind once the server object is gone without
        // closing (what a killed process leaves).
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstanceChannel channel(name);
    EXPECT_EQ(channel.ClaimOrNotify(1064), SingleInstanceChannel::Claim::First);
    EXPECT_TRUE(channel.IsHolder());
}
