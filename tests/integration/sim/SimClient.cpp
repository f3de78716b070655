/*
 * Acts as a raw host on the simulator's Unix socket, which carries one transfer per datagram.
 * `m_fd` is the only state: it is -1 until `Connect` succeeds and again after `Close`, and
 * `Receive` returns nothing while it is -1. `Connect` must come first: it also reads the hello
 * datagram into `hello`. `Send` splits a packet into 64-byte datagrams, `Receive` returns one
 * datagram, and `Ask` does one after the other. `ReceiveImage` feeds datagrams to an
 * `ImageReceiver` until that receiver stops asking for more.
 */
#include "SimClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace deskmate::sim::test {

SimClient::~SimClient() {
    Close();
}

bool SimClient::Connect(const std::string& path) {
    // Closing first lets a client reconnect after the board hung up, without leaking the old
    // descriptor.
    Close();
    // SOCK_SEQPACKET keeps datagram boundaries, so each recv returns exactly one transfer.
    m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // `addr` is zeroed and at most size-1 bytes are copied, so the path stays NUL-terminated; a
    // longer path is cut short.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // A failed `socket` is caught here together with a failed `connect`, so both return false with
    // `m_fd` reset to -1.
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Close();
        return false;
    }
    // The board's first datagram is the hello; a connection that sends none within the default
    // timeout counts as failed.
    auto first = Receive();
    if (!first) {
        Close();
        return false;
    }
    hello = *first;
    return true;
}

void SimClient::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool SimClient::Send(std::span<const std::uint8_t> packet) {
    std::size_t at = 0;
    // The do-while sends a zero-length datagram for an empty packet; a 150-byte packet goes out as
    // 64, 64 and 22 bytes.
    do {
        const std::size_t n = std::min<std::size_t>(64, packet.size() - at);
        // A short write counts as failure, as does a send error; MSG_NOSIGNAL makes a closed peer
        // return an error instead of raising SIGPIPE.
        if (::send(m_fd, packet.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
            return false;
        at += n;
    } while (at < packet.size());
    return true;
}

std::optional<Bytes> SimClient::Receive(std::chrono::milliseconds timeout, bool* closed) {
    if (closed) *closed = false;
    pollfd pfd{m_fd, POLLIN, 0};
    // A timeout or poll error returns nullopt with `closed` still false, unlike the hang-up case
    // below.
    if (m_fd < 0 || ::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    Bytes buffer(65536);
    const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
    // recv returns 0 when the peer closed the connection, so the caller can tell a hang-up from a
    // silent board.
    if (n <= 0) {
        if (closed) *closed = true;
        return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::optional<Bytes> SimClient::Ask(std::span<const std::uint8_t> packet) {
    if (!Send(packet)) return std::nullopt;
    return Receive();
}

protocol::ImageReceiver::Status SimClient::ReceiveImage(protocol::ImageReceiver& receiver,
                                                        std::vector<std::size_t>* sizes) {
    const auto header = Receive();
    // Idle is returned when no header transfer arrives at all.
    if (!header) return protocol::ImageReceiver::Status::Idle;
    auto status = receiver.Begin(*header);
    while (status == protocol::ImageReceiver::Status::Receiving) {
        const auto transfer = Receive();
        // A missing transfer ends the loop; the receiver's last status, usually still Receiving,
        // is returned.
        if (!transfer) break;
        if (sizes) sizes->push_back(transfer->size());
        status = receiver.Append(*transfer);
    }
    return status;
}

}  // namespace deskmate::sim::test
