#include "platform/SingleInstanceChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace deskmate::platform {

namespace {

constexpr int kMessageSize = 4;
constexpr int kPeerReadTimeoutMs = 2000;

// The runtime directory is private to the user (0700) when the session provides one; without it
// fall back to a per-user folder in the temporary directory that we create owner-only ourselves.
QString RuntimeDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty()) return dir;
    dir = QDir::tempPath() + QStringLiteral("/deskmate-%1").arg(::getuid());
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), S_IRWXU);
    return dir;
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
    return RuntimeDirectory() + QLatin1Char('/') + name;
}

bool SingleInstanceChannel::IsHolder() const {
    return m_server && m_server->isListening();
}

SingleInstanceChannel::Claim SingleInstanceChannel::ClaimOrNotify(std::uint32_t messageIfRunning) {
    const QString path = SocketPath(m_name);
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
    QLocalSocket socket;
    socket.connectToServer(SocketPath(name));
    if (!socket.waitForConnected(timeoutMs)) return false;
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
