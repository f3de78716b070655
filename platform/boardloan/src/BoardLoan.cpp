#include "platform/BoardLoan.h"

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace deskmate::platform {
namespace {

// A holder that accepts but does not take four bytes within this is not serving its channel.
constexpr int kSendTimeoutMs = 1000;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string TemporaryFolder() {
    std::string dir = Environment("TMPDIR");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir.empty() ? std::string("/tmp") : dir;
}

std::string UserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(::geteuid());
}

class Socket {
  public:
    Socket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return m_fd; }

  private:
    int m_fd;
};

bool WaitWritable(int fd) {
    pollfd watch{fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&watch, 1, kSendTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (watch.revents & POLLOUT) != 0 &&
               (watch.revents & (POLLERR | POLLHUP)) == 0;
    }
}

}  // namespace

BoardLoan::BoardLoan(std::string_view channelName) : m_name(channelName) {}

BoardLoan::~BoardLoan() {
    Return();
}

std::vector<std::string> BoardLoan::SocketCandidates(std::string_view channelName) {
    std::vector<std::string> folders;
    if (const std::string runtime = Environment("XDG_RUNTIME_DIR"); !runtime.empty())
        folders.push_back(runtime);
    folders.push_back(TemporaryFolder() + "/runtime-" + UserName());
    folders.push_back(TemporaryFolder() + "/deskmate-" + std::to_string(::getuid()));
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + std::string(channelName);
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }
    return paths;
}

bool BoardLoan::Ask() {
    if (m_asked) return true;
    m_asked = Send(kLendBoardMessage) == Delivery::Sent;
    return m_asked;
}

void BoardLoan::Return() {
    if (!m_asked) return;
    m_asked = false;
    Send(kBoardReturnedMessage);
}

BoardLoan::Delivery BoardLoan::Send(std::uint32_t message) const {
    for (const std::string& path : SocketCandidates(m_name)) {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) continue;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        Socket socket;
        if (socket.Fd() < 0) return Delivery::NoHolder;
        // A local connect completes or fails at once; a full backlog (EAGAIN) is a holder that
        // does not serve its channel.
        if (::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0)
            continue;
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) continue;
        // Only a holder of our own user is the application we mean; another user's listener in
        // a folder we share hears nothing from us.
        if (peer.uid != ::getuid()) continue;
        // The application's own data source: the board is ours already, or we are scanning it.
        if (peer.pid == ::getpid()) return Delivery::OwnProcess;
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
            static_cast<std::uint8_t>(message >> 16), static_cast<std::uint8_t>(message >> 24)};
        if (!WaitWritable(socket.Fd())) continue;
        const ssize_t sent = ::send(socket.Fd(), bytes, sizeof bytes, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(sizeof bytes)) return Delivery::Sent;
    }
    return Delivery::NoHolder;
}

}  // namespace deskmate::platform
