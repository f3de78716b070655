#pragma once
// The per-user channel that keeps one running instance of a program.
//
// The first instance listens on a local socket named after the program, inside the user's
// runtime directory (owner-only; a fallback folder in the temporary directory is checked to be
// ours alone before each use) and with owner-only permissions on the socket itself; both ends
// check the other's user id. A later instance, or a tool, connects and
// sends one message number (a 32-bit little-endian integer) and goes away.
//
// Threads: everything runs on the thread that owns the object (the GUI thread).

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QLocalServer;

namespace deskmate::platform {

class SingleInstanceChannel : public QObject {
    Q_OBJECT
  public:
    enum class Claim {
        First,        // this process now holds the channel
        AlreadyRuns,  // another instance holds it; the message was delivered to it
        Failed,       // neither: the socket could not be created
    };

    explicit SingleInstanceChannel(QString name, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // Becomes the holder, or, when another instance already holds the channel, hands it
    // `messageIfRunning` and reports AlreadyRuns. A socket left behind by a crashed holder is
    // removed and taken over.
    Claim ClaimOrNotify(std::uint32_t messageIfRunning);

    // Sends `message` to the holder of channel `name`; false when nobody holds it or the
    // message could not be delivered within `timeoutMs`.
    static bool Send(const QString& name, std::uint32_t message, int timeoutMs = 2000);

    // Full path of the socket for `name` (in the user's runtime directory); empty when no
    // private folder can be had.
    static QString SocketPath(const QString& name);

    bool IsHolder() const;

  signals:
    // A message from another process of the same user.
    void MessageReceived(std::uint32_t message);

  private:
    void OnNewConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

}  // namespace deskmate::platform
