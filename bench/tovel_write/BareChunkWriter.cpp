/*
 * Sends a byte block to the simulator over a sequenced-packet Unix socket in 64-byte packets,
 * paced by an eventfd that the simulator passes along with its hello. ConnectBare must run first
 * and yields both the socket and the eventfd. Both writers then block in poll on that eventfd and
 * read its counter to learn of acknowledgements. WriteChunksBare waits after every chunk, while
 * WriteChunksWindowed keeps up to `window` chunks unacknowledged and credits everything the
 * counter holds at each wakeup.
 */
#include "BareChunkWriter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace floors {

// The hello is read with recvmsg and a control buffer sized for exactly one descriptor. The call
// fails unless the first control message is SCM_RIGHTS. MSG_CMSG_CLOEXEC marks the received
// eventfd close-on-exec.
int ConnectBare(const char* path, int* ackFd) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    std::uint8_t hello[64];
    iovec iov{hello, sizeof hello};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(fd, &message, MSG_CMSG_CLOEXEC) <= 0) return -1;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
    std::memcpy(ackFd, CMSG_DATA(header), sizeof(int));
    return fd;
}

bool WriteChunksBare(int socket, int ackFd, const std::uint8_t* bytes, std::size_t size) {
    // The last chunk is what remains: 294923 bytes gives 4608 full chunks and a final 11-byte one.
    for (std::size_t at = 0; at < size; at += 64) {
        const std::size_t n = size - at < 64 ? size - at : 64;
        if (send(socket, bytes + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return false;
        pollfd watch{ackFd, POLLIN, 0};
        // If no acknowledgement arrives within 1000 ms, or poll fails, the whole write returns
        // false.
        if (poll(&watch, 1, 1000) != 1) return false;
        eventfd_t taken = 0;
        eventfd_read(ackFd, &taken);
    }
    return true;
}

bool WriteChunksWindowed(int socket, int ackFd, const std::uint8_t* bytes, std::size_t size,
                         std::size_t window) {
    // Rounded up, so 294923 bytes makes 4609 chunks.
    const std::size_t chunks = (size + 63) / 64;
    std::size_t sent = 0, acknowledged = 0;
    while (acknowledged < chunks) {
        // Sends until `window` chunks are unacknowledged. With window 4, four sends go out before
        // the first wait.
        for (; sent < chunks && sent - acknowledged < window; ++sent) {
            const std::size_t at = sent * 64;
            const std::size_t n = size - at < 64 ? size - at : 64;
            if (send(socket, bytes + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return false;
        }
        pollfd watch{ackFd, POLLIN, 0};
        if (poll(&watch, 1, 1000) != 1) return false;
        eventfd_t taken = 0;
        eventfd_read(ackFd, &taken);
        // A single read may carry several acknowledgements, and all of them free room in the
        // window at once.
        acknowledged += taken;
    }
    return true;
}

}  // namespace floors
