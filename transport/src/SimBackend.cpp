#include "SimBackend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>

#include "SimDevice.h"
#include "protocol/SimLink.h"

namespace deskmate::transport {

namespace {
// How often a board is looked for again where its socket's folder tells us nothing.
constexpr int kRetryMs = 50;
// A simulator that accepts but says nothing is not a board.
constexpr int kHelloTimeoutMs = 2000;
}  // namespace

SimBackend::SimBackend(std::string socketPath) : m_path(std::move(socketPath)) {}

SimBackend::~SimBackend() {
    Close();
}

bool SimBackend::Open(std::uint16_t vendorId, std::uint16_t productId, BackendEvents& events) {
    if (m_path.size() >= sizeof(sockaddr_un{}.sun_path)) return false;
    m_vendorId = vendorId;
    m_productId = productId;
    m_events = &events;
    m_wakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeEvent < 0) return false;
    m_closing = false;
    m_folderEvents = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    try {
        m_thread = std::thread(&SimBackend::Run, this);
    } catch (const std::system_error&) {
        close(m_wakeEvent);
        m_wakeEvent = -1;
        if (m_folderEvents >= 0) close(m_folderEvents);
        m_folderEvents = -1;
        return false;
    }
    return true;
}

void SimBackend::Close() {
    if (!m_thread.joinable()) return;
    RequestClose();
    m_thread.join();
    close(m_wakeEvent);
    m_wakeEvent = -1;
    if (m_folderEvents >= 0) close(m_folderEvents);
    m_folderEvents = -1;
    m_folderWatch = -1;
}

void SimBackend::RequestClose() {
    m_closing = true;
    if (m_wakeEvent >= 0) eventfd_write(m_wakeEvent, 1);
}

void SimBackend::Run() {
    while (!m_closing) {
        // The watch goes on before the look, so a socket made in between is not missed.
        const bool watched = WatchFolder();
        const int socket = Connect();
        if (socket < 0) {
            // No socket at all: it appearing is the only news. A socket that refuses may be a
            // stale one or a board between binding and listening: looked at again shortly.
            const bool absent = errno == ENOENT;
            AwaitFolderChange(watched && absent ? -1 : kRetryMs);
            continue;
        }
        int ackFd = -1;
        if (!AwaitHello(socket, &ackFd)) {
            close(socket);
            if (ackFd >= 0) close(ackFd);
            Pause(kRetryMs);
            continue;
        }
        auto device = std::make_shared<SimDevice>(socket, ackFd);
        m_events->OnAttach(device);
        const bool removed = !m_closing && AwaitRemoval(*device);
        device->Abandon();
        if (removed && !m_closing) m_events->OnDetach(device);
    }
}

int SimBackend::Connect() {
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

bool SimBackend::WatchFolder() {
    if (m_folderEvents < 0) return false;
    if (m_folderWatch >= 0) return true;
    const std::size_t slash = m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : m_path.substr(0, slash);
    // Made, moved in, or the folder itself going (the watch then ends and is set up again).
    m_folderWatch = inotify_add_watch(m_folderEvents, folder.c_str(),
                                      IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
    return m_folderWatch >= 0;
}

bool SimBackend::AwaitFolderChange(int milliseconds) {
    pollfd watch[2] = {{m_wakeEvent, POLLIN, 0}, {m_folderEvents, POLLIN, 0}};
    const nfds_t count = m_folderWatch >= 0 ? 2 : 1;
    if (poll(watch, count, milliseconds) > 0 && count == 2 && (watch[1].revents & POLLIN) != 0) {
        // What changed does not matter: the next look at the socket says whether it is a board.
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t size = read(m_folderEvents, events, sizeof events);
            if (size <= 0) break;
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & IN_IGNORED) != 0) m_folderWatch = -1;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    return !m_closing;
}

bool SimBackend::AwaitHello(int socket, int* ackFd) {
    pollfd watch[2] = {{socket, POLLIN, 0}, {m_wakeEvent, POLLIN, 0}};
    if (poll(watch, 2, kHelloTimeoutMs) <= 0 || (watch[0].revents & POLLIN) == 0) return false;
    std::array<std::uint8_t, 64> hello{};
    iovec iov{hello.data(), hello.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t size = recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (size <= 0) return false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(ackFd, CMSG_DATA(header), sizeof(int));
    }
    const auto parsed =
        protocol::ParseHello(std::span(hello.data(), static_cast<std::size_t>(size)));
    return parsed && parsed->vendorId == m_vendorId && parsed->productId == m_productId;
}

bool SimBackend::AwaitRemoval(const SimDevice& device) {
    for (;;) {
        // No read on the socket here: its datagrams belong to the IN pipe. A closed peer shows as
        // a hang-up, which poll reports without being asked for; a peer that shut only its
        // sending side sends nothing more either, and shows as POLLRDHUP.
        pollfd watch[2] = {{device.Socket(), POLLRDHUP, 0}, {m_wakeEvent, POLLIN, 0}};
        const int ready = poll(watch, 2, -1);
        if (ready < 0 && errno != EINTR) return true;
        if (m_closing) return false;
        if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0) return true;
    }
}

bool SimBackend::Pause(int milliseconds) {
    pollfd watch{m_wakeEvent, POLLIN, 0};
    poll(&watch, 1, milliseconds);
    return !m_closing;
}

}  // namespace deskmate::transport
