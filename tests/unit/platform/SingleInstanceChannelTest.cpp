/*
 * Tests SingleInstanceChannel: the first process to claim a name holds it, and later claimants
 * hand their number to the holder. The tests share one QCoreApplication from App and get a fresh
 * name from UniqueName. Numbers arrive as MessageReceived signals, so the event loop is pumped
 * until they are counted. Other cases check the socket's permissions and that it is gone with the
 * holder, and the taking over of a leftover file at the socket path. Two cases run only as root:
 * they check that a folder or a listener owned by another user is not treated as a running
 * instance.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <cstring>

#include "platform/EventLoopWaiter.h"
#include "platform/SingleInstanceChannel.h"

using deskmate::platform::EventLoopWaiter;
using deskmate::platform::SingleInstanceChannel;

namespace {

// QCoreApplication keeps references to argc and argv, so they live in static storage for the whole
// run.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

QCoreApplication& App() {
    // Reuses an application another test or main already made, otherwise makes one that is never
    // deleted, since only one may exist per process.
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
    // The later claim delivers its own 1064 to the holder, which is the first message the spy
    // sees; Send then adds 1074.
    EXPECT_EQ(second.ClaimOrNotify(1064), SingleInstanceChannel::Claim::AlreadyRuns);
    EXPECT_FALSE(second.IsHolder());
    ASSERT_TRUE(SingleInstanceChannel::Send(name, 1074));

    // Delivery happens on the event loop, so it is pumped until both numbers arrive or three
    // seconds pass, and they must arrive in order.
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
    // Once the holder's scope has ended, Send finds nobody at the name and fails.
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
        // Creates a plain file at the socket path, which stays there after the QFile closes.
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstanceChannel channel(name);
    // The channel must get past what lies at the path and become the holder.
    EXPECT_EQ(channel.ClaimOrNotify(1064), SingleInstanceChannel::Claim::First);
    EXPECT_TRUE(channel.IsHolder());
}

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // A null m_old marks a variable that was unset, so the destructor can unset it again rather
    // than set it to an empty value.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        setenv(name, value.constData(), 1);
    }
    ~ScopedEnv() {
        if (m_old.isNull()) {
            unsetenv(m_name);
        } else {
            setenv(m_name, m_old.constData(), 1);
        }
    }

  private:
    const char* m_name;
    QByteArray m_old;
};

constexpr uid_t kOtherUser = 65534;

}  // namespace

TEST(SingleInstanceChannel, FallbackFolderPlantedByAnotherUserIsNotUsed) {
    // Root is needed to hand folders and sockets to another user with chown and setuid.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play the other user";
    App();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // No usable runtime directory (Qt's own fallback in the temporary folder belongs to somebody
    // else too): the channel falls back to its folder in the temporary folder.
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", "/dev/null/none");
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
    const QByteArray qtRuntime =
        QFile::encodeName(temp.path()) + "/runtime-" + QByteArray(getpwuid(getuid())->pw_name);
    // Qt's own runtime fallback is handed to another user, so it cannot be used either.
    ASSERT_EQ(mkdir(qtRuntime.constData(), 0700), 0);
    ASSERT_EQ(chown(qtRuntime.constData(), kOtherUser, kOtherUser), 0);
    // World-writable and owned by another user, at the path the channel would use for its fallback
    // folder.
    const QString planted = temp.path() + QStringLiteral("/deskmate-%1").arg(getuid());
    ASSERT_EQ(mkdir(QFile::encodeName(planted).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(planted).constData(), 0777), 0);
    ASSERT_EQ(chown(QFile::encodeName(planted).constData(), kOtherUser, kOtherUser), 0);
    const QString name = UniqueName();
    QLocalServer listener;
    ASSERT_TRUE(listener.listen(planted + QLatin1Char('/') + name));

    SingleInstanceChannel channel(name);
    // Whatever the claim gives, it must not be AlreadyRuns: the planted listener does not count as
    // an instance.
    EXPECT_NE(channel.ClaimOrNotify(1064), SingleInstanceChannel::Claim::AlreadyRuns);
    EXPECT_FALSE(SingleInstanceChannel::Send(name, 1074, 200));
    // Nor may the channel become the holder through that folder.
    EXPECT_FALSE(channel.IsHolder());
    // Whatever reached the planted listener is waiting in its backlog by now.
    EXPECT_FALSE(listener.waitForNewConnection(0));
}

TEST(SingleInstanceChannel, ListenerOfAnotherUserIsNoInstance) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play the other user";
    App();
    const QString name = UniqueName();
    const QByteArray path = QFile::encodeName(SingleInstanceChannel::SocketPath(name));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child binds the channel's path as root, then drops to another user and listens. The pipe
    // tells the parent when the listener is up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Binds where the channel lives, then listens as somebody else.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        // Any failure ends the child, so the parent's read sees the pipe close and listening stays
        // false.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            setuid(kOtherUser) != 0 || listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "x", 1);
        // Keeps the listener alive until the parent kills it.
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);

    SingleInstanceChannel channel(name);
    // The claim is made while the child still listens. The assertions come only after the child is
    // killed and reaped, so a failed assertion never leaves the process running.
    const auto claim =
        listening ? channel.ClaimOrNotify(1064) : SingleInstanceChannel::Claim::Failed;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(listening);
    EXPECT_EQ(claim, SingleInstanceChannel::Claim::First);
}
