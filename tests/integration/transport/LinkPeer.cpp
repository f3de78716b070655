/*
 * Steers a board on a Unix seqpacket socket. Plug binds and listens at the path, and a background
 * thread started by the constructor accepts one host at a time, greets it with a hello datagram
 * and records each datagram the host sends. The listening and connection descriptors and the
 * received list are shared between the test thread and Run under m_mutex, and each change is
 * signalled on m_changed so the Wait methods wake. m_stalled and m_stop are atomics read without
 * the lock. Unplug and HalfClose clear descriptors under the lock, and Run rechecks them after
 * every poll before touching a socket.
 */
#include "LinkPeer.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "Eventually.h"
#include "protocol/SimLink.h"

namespace deskmate::transport::test {

// m_thread is declared last, so every field Run reads is already initialised when the thread
// starts.
LinkPeer::LinkPeer(std::string socketPath, std::uint16_t vendorId, std::uint16_t productId)
    : m_path(std::move(socketPath)),
      m_vendorId(vendorId),
      m_productId(productId),
      m_thread(&LinkPeer::Run, this) {}

// The thread is stopped and joined before Unplug closes the descriptors, so Run is never polling a
// descriptor as it is closed.
LinkPeer::~LinkPeer() {
    m_stop = true;
    m_thread.join();
    Unplug();
}

void LinkPeer::Plug() {
    // SOCK_SEQPACKET keeps message boundaries, so each send and each recv carries one whole
    // transfer.
    const int listening = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    // bind fails on a path that already exists, so a socket file left by an earlier Plug is
    // removed first.
    unlink(m_path.c_str());
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 4) != 0)
        throw std::runtime_error("cannot listen on " + m_path);
    // The listener is published only after listen succeeds, so Run never polls a socket that is
    // not yet listening.
    std::lock_guard lock(m_mutex);
    m_listening = listening;
}

void LinkPeer::Unplug() {
    std::lock_guard lock(m_mutex);
    if (m_connection >= 0) close(m_connection);
    if (m_listening >= 0) close(m_listening);
    // -1 marks a descriptor as absent; Run reads a negative connection as "no host".
    m_connection = m_listening = -1;
    // With the path gone, a host cannot connect again until the next Plug.
    unlink(m_path.c_str());
    m_changed.notify_all();
}

void LinkPeer::HalfClose() {
    std::lock_guard lock(m_mutex);
    if (m_connection >= 0) shutdown(m_connection, SHUT_WR);
    if (m_listening >= 0) close(m_listening);
    m_listening = -1;
    unlink(m_path.c_str());
    m_changed.notify_all();
}

bool LinkPeer::WaitConnected(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    // Returns false if no host was accepted within the limit.
    return m_changed.wait_for(lock, limit, [this] { return m_connection >= 0; });
}

bool LinkPeer::Send(const Bytes& datagram) {
    std::unique_lock lock(m_mutex);
    if (m_connection < 0) return false;
    const int connection = m_connection;
    // The lock is released before send, so a send that blocks on a full socket does not hold up
    // Run.
    lock.unlock();
    return send(connection, datagram.data(), datagram.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(datagram.size());
}

bool LinkPeer::WaitReceived(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    // m_received is never cleared, so count is the total since construction, not since the last
    // call.
    return m_changed.wait_for(lock, limit, [&] { return m_received.size() >= count; });
}

bool LinkPeer::WaitUnread(std::chrono::milliseconds limit) {
    return deskmate::testing::Eventually(
        [this] {
            std::lock_guard lock(m_mutex);
            int unread = 0;
            // SIOCINQ reports the bytes queued for reading. Nothing signals this, so it is polled
            // through Eventually.
            return m_connection >= 0 && ioctl(m_connection, SIOCINQ, &unread) == 0 && unread > 0;
        },
        limit);
}

std::vector<LinkPeer::Bytes> LinkPeer::Received() {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void LinkPeer::Run() {
    while (!m_stop) {
        int listening = -1;
        int connection = -1;
        {
            std::lock_guard lock(m_mutex);
            listening = m_listening;
            connection = m_connection;
        }
        if (connection < 0 && listening >= 0) {
            pollfd watch{listening, POLLIN, 0};
            // The 5 ms poll bounds how long a change to m_stop or to the descriptors goes unseen.
            if (poll(&watch, 1, 5) > 0) {
                std::lock_guard lock(m_mutex);
                // Unplug may have closed and replaced the listener during the poll; accepting on
                // the stale descriptor is skipped.
                if (m_listening != listening) continue;
                const int accepted = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted >= 0) {
                    std::uint8_t hello[protocol::kHelloSize];
                    protocol::BuildHello({m_vendorId, m_productId}, hello);
                    // The hello goes out before the connection is published, so it is the first
                    // datagram the host reads.
                    send(accepted, hello, sizeof hello, MSG_NOSIGNAL);
                    m_connection = accepted;
                    m_changed.notify_all();
                }
            }
            continue;
        }
        // While stalled nothing is read, so the host's datagrams stay queued in the socket, where
        // WaitUnread sees them.
        if (connection < 0 || m_stalled) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd watch{connection, POLLIN, 0};
        if (poll(&watch, 1, 5) <= 0) continue;
        std::lock_guard lock(m_mutex);
        if (m_connection != connection || m_stalled)
            continue;  // unplugged or stalled meanwhile: leave the datagram where it is
        // 128 bytes is twice the 64-byte chunks the contract expects; recv on a longer datagram
        // returns only its first 128 bytes.
        Bytes datagram(128);
        const ssize_t size = recv(connection, datagram.data(), datagram.size(), MSG_DONTWAIT);
        // MSG_DONTWAIT keeps a readiness that has vanished since the poll from blocking the
        // thread; the loop simply polls again.
        if (size < 0) continue;
        // Zero bytes together with POLLHUP means the host closed. A zero-length datagram without a
        // hangup is recorded as an empty transfer.
        if (size == 0 && (watch.revents & POLLHUP) != 0) {
            // The listening socket stays open, so a host that reopens can connect again.
            close(m_connection);  // the host let go; wait for the next one
            m_connection = -1;
            continue;
        }
        datagram.resize(static_cast<std::size_t>(size));
        m_received.push_back(std::move(datagram));
        m_changed.notify_all();
    }
}

}  // namespace deskmate::transport::test
