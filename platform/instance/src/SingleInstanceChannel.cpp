#include "platform/SingleInstanceChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <cerrno>

namespace deskmate::platform {

namespace {

constexpr int kMessageSize = 4;
constexpr int kPeerReadTimeoutMs = 2000;

// Whether the folder at `path` is ours alone: a real folder (not a link) owned by us, with any
// access for others taken away. A folder in the shared temporary directory can be made by anyone
// before us; whoever owns it could listen in our name and read every message.
bool MakeFolderPrivate(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid() &&
                      ((info.st_mode & 077) == 0 || ::fchmod(fd, S_IRWXU) == 0);
    ::close(fd);
    return ours;
}

// The runtime directory is private to the user (0700) when the session provides one; without it
// fall back to a per-user folder in the temporary directory, created owner-only and checked
// before each use. Empty when neither can be had.
QString RuntimeDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty()) return dir;
    dir = QDir::tempPath() + QStringLiteral("/deskmate-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) return {};
    return MakeFolderPrivate(path) ? dir : QString();
}

bool PeerIsSameUser(qintptr descriptor) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    return cred.uid == ::getuid();
}

}  // namespace

SingleInstanceChannel::SingleInstanceChannel(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstanceChannel::~SingleInstanceChannel() = default;

QString SingleInstanceChannel::SocketPath(const QString& name) {
    const QString dir = RuntimeDirectory();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

bool SingleInstanceChannel::IsHolder() const {
    return m_server && m_server->isListening();
}

SingleInstanceChannel::Claim SingleInstanceChannel::ClaimOrNotify(std::uint32_t messageIfRunning) {
    const QString path = SocketPath(m_name);
    if (path.isEmpty()) return Claim::Failed;
    if (Send(m_name, messageIfRunning)) return Claim::AlreadyRuns;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // Nobody answered, so a socket file still there was left by a holder that died.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            delete m_server;
            m_server = nullptr;
            return Claim::Failed;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::OnNewConnection);
    return Claim::First;
}

bool SingleInstanceChannel::Send(const QString& name, std::uint32_t message, int timeoutMs) {
    const QString path = SocketPath(name);
    if (path.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // Only an instance of our own user is one of ours; another user's listener gets nothing.
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    char bytes[kMessageSize];
    qToLittleEndian(message, bytes);
    if (socket.write(bytes, kMessageSize) != kMessageSize) return false;
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstanceChannel::OnNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // One short message per connection; read it as it arrives, give up on a silent peer.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(kPeerReadTimeoutMs);
        auto deliver = [this, socket] {
            if (socket->bytesAvailable() < kMessageSize) return;
            char bytes[kMessageSize];
            socket->read(bytes, kMessageSize);
            socket->disconnectFromServer();
            emit MessageReceived(qFromLittleEndian<std::uint32_t>(bytes));
        };
        connect(socket, &QLocalSocket::readyRead, this, deliver);
        deliver();
    }
}

}  // namespace deskmate::platform
