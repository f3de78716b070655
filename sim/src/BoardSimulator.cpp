/*
 * Simulates a board on a Unix SOCK_SEQPACKET socket. A worker thread (Run) accepts one host and
 * sends it a hello carrying an eventfd, which it signals for each OUT chunk it takes. It
 * reassembles length-prefixed host packets, hands them to Board, and sends back Board's replies,
 * timed packets and flooded status, cutting images into transfers and optionally pacing them.
 * Control methods on other threads change shared state under m_mutex, wake the worker through a
 * second eventfd, and some wait on m_changed until a worker round has passed. Start must come
 * first; Stop shuts the host down, joins the worker and removes the socket file.
 */
#include "sim/BoardSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Board.h"
#include "LinkPacer.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"
#include "protocol/SimLink.h"

namespace deskmate::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Larger host packets than this are taken for garbage (the biggest real one is a firmware file).
constexpr std::size_t kMaxHostPacket = std::size_t{32} << 20;
// A host packet whose chunks stop arriving is dropped after this long, so that a broken write
// cannot leave the board waiting for bytes for ever.
constexpr auto kPartialPacketTimeout = std::chrono::seconds(5);
// One recv reads at most this much. On a SOCK_SEQPACKET socket, the excess of a longer record is
// discarded.
constexpr std::size_t kReceiveBuffer = 65536;
constexpr int kSendBufferBytes = 4 << 20;  // a whole image in flight where the system allows

// A paced link sends an image in pieces of this much link time, so that pulling the cable stops
// it within about that long.
constexpr auto kPacedPiece = std::chrono::milliseconds(10);

// Sends `data` as consecutive IN transfers of at most 4096 bytes, many per system call: the
// image is most of what the link carries.
bool SendTransfers(int fd, const std::uint8_t* data, std::size_t size, LinkPacer& pace) {
    constexpr std::size_t kBatch = 64;
    iovec iov[kBatch];
    mmsghdr messages[kBatch];
    // Each sendmmsg batch stops after 64 transfers or once it covers pieceBytes, which is the
    // amount LinkPacer::BytesIn allows for one 10 ms piece. Example: with a 4096-byte transfer
    // limit and no pace cut, 10000 bytes go as 4096, 4096 and 1808.
    const std::size_t pieceBytes = pace.BytesIn(kPacedPiece, size);
    std::size_t at = 0;
    while (at < size) {
        std::size_t count = 0;
        for (std::size_t offset = at; count < kBatch && offset < size && offset - at < pieceBytes;
             ++count) {
            const std::size_t n = std::min(protocol::kMaxInTransfer, size - offset);
            iov[count] = {const_cast<std::uint8_t*>(data + offset), n};
            messages[count] = {};
            messages[count].msg_hdr.msg_iov = &iov[count];
            messages[count].msg_hdr.msg_iovlen = 1;
            offset += n;
        }
        // sendmmsg may send fewer messages than it was given. Only the lengths of the sent ones
        // advance `at`, and the rest are rebuilt on the next pass.
        const int sent = ::sendmmsg(fd, messages, static_cast<unsigned>(count), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // Zero messages sent, or an error other than EINTR, ends the image. The send lambda in Run
        // then treats the host as lost.
        if (sent <= 0) return false;
        const std::size_t before = at;
        for (int i = 0; i < sent; ++i) at += iov[i].iov_len;
        // The pacer is charged only for the bytes that actually went out.
        pace.Carry(at - before);
    }
    return true;
}

// The hello, carrying the descriptor the board acknowledges every OUT chunk on.
bool SendHello(int fd, int ackFd) {
    std::uint8_t hello[protocol::kHelloSize];
    protocol::BuildHello({protocol::kVendorId, protocol::kProductId}, hello);
    iovec iov{hello, sizeof hello};
    // Room for one SCM_RIGHTS control message holding a single descriptor; the receiving process
    // gets its own descriptor for the same eventfd.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &ackFd, sizeof ackFd);
    for (;;) {
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        // A short send counts as failure, as does any error other than EINTR.
        if (sent == static_cast<ssize_t>(sizeof hello)) return true;
        if (sent < 0 && errno == EINTR) continue;
        return false;
    }
}

// On a SOCK_SEQPACKET socket, one send carries the whole packet as one record, so anything but the
// full size is failure. EINTR retries.
bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    for (;;) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(size)) return true;
        if (sent < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

// Socket state driven by the worker thread. fdMutex orders closing and shutting down the client
// socket against the other threads that may do it.
struct BoardSimulator::Link {
    std::string path;
    int listenFd = -1;
    std::mutex fdMutex;  // held while the client socket is closed or shut down from outside
    // Atomic because control threads read it to shut the socket down while the worker replaces it;
    // -1 means no host.
    std::atomic<int> clientFd{-1};
    int ackFd = -1;  // eventfd counting the OUT chunks taken off the link, shared with the host
    // eventfd that Wake writes to interrupt the worker's poll; the worker drains it after each
    // poll.
    int wakeFd = -1;
    // Written under BoardSimulator's m_mutex by Stop. It ends Run and releases the waits in
    // Request and AwaitRound.
    bool stopping = false;
    Bytes inbox;  // OUT chunks of the packet being received
    // Arrival time of the latest OUT chunk, used to drop a partial packet after
    // kPartialPacketTimeout.
    Clock::time_point lastChunk{};

    bool Listen(std::string* error) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path needs room for the terminating zero, hence >= rather than >. For example, a
        // 108-byte sun_path fits paths of up to 107 bytes.
        if (path.empty() || path.size() >= sizeof addr.sun_path) {
            if (error)
                *error = "socket path empty or longer than " +
                         std::to_string(sizeof addr.sun_path - 1) + " bytes: " + path;
            return false;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        struct stat st {};
        // lstat, so that a symlink at the path is not followed.
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                if (error) *error = path + " exists and is not a socket";
                return false;
            }
            // An existing socket file is probed by connecting to it. Success means a live
            // listener; failure means a stale file, which is removed.
            const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            const bool inUse = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr),
                                                       sizeof addr) == 0;
            if (probe >= 0) ::close(probe);
            if (inUse) {
                if (error) *error = path + " is in use by another board";
                return false;
            }
            ::unlink(path.c_str());  // stale socket from an earlier run
        }
        // Non-blocking, so accept4 in Run cannot hang if the pending connection disappears between
        // poll and accept.
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 4) != 0) {
            if (error) *error = "cannot listen on " + path + ": " + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        listenFd = fd;
        return true;
    }

    // Closing the listener and unlinking the path is what unplugs the board: a host that connects
    // afterwards fails instead of queuing.
    void CloseListen() {
        if (listenFd < 0) return;
        ::close(listenFd);
        listenFd = -1;
        ::unlink(path.c_str());
    }

    // Uses shutdown rather than close, so a worker blocked in send or recv sees an error or
    // hang-up while its descriptor number stays valid. The worker closes the socket later.
    void ShutdownClient() {
        std::lock_guard lock(fdMutex);
        const int fd = clientFd.load();
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }

    // Also drops the ack eventfd and any partly received packet, so the next host starts with an
    // empty inbox.
    void CloseClient() {
        std::lock_guard lock(fdMutex);
        const int fd = clientFd.exchange(-1);
        if (fd >= 0) ::close(fd);
        if (ackFd >= 0) ::close(ackFd);
        ackFd = -1;
        inbox.clear();
    }
};

BoardSimulator::BoardSimulator(BoardModel model)
    : m_board(std::make_unique<Board>(std::move(model))), m_link(std::make_unique<Link>()) {}

BoardSimulator::~BoardSimulator() {
    Stop();
}

bool BoardSimulator::Start(const std::string& socketPath, std::string* error) {
    // Refuses a second Start while the worker runs. Start after Stop is accepted, since Stop joins
    // the thread.
    if (m_thread.joinable()) {
        if (error) *error = "already started";
        return false;
    }
    m_link->path = socketPath;
    m_link->stopping = false;
    if (!m_link->Listen(error)) return false;
    m_link->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_link->wakeFd < 0) {
        if (error) *error = std::string("eventfd: ") + std::strerror(errno);
        m_link->CloseListen();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_plugged = true;
        m_request = 1;
        // Marking earlier requests done keeps the new worker from replaying a request left pending
        // by an earlier run.
        m_requestsDone = m_requestsMade;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void BoardSimulator::Stop() {
    // Order matters here. stopping is set first so the worker leaves at its next round, the
    // shutdown breaks a blocking send, and Wake interrupts poll. Descriptors are closed only after
    // join, so the worker cannot use a closed one.
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_link->stopping = true;
    }
    m_link->ShutdownClient();
    Wake();
    m_thread.join();
    m_link->CloseClient();
    m_link->CloseListen();
    ::close(m_link->wakeFd);
    m_link->wakeFd = -1;
    m_hostConnected = false;
    std::lock_guard lock(m_mutex);
    m_plugged = false;
}

void BoardSimulator::Wake() {
    if (m_link->wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_link->wakeFd, &one, sizeof one);
}

// Each call takes a ticket and waits until the worker has handled requests up to it. Only the
// latest plug value is applied: Unplug then Replug within one round leaves the board plugged,
// although the Unplug has already shut down the host connection.
void BoardSimulator::Request(int plug) {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) return;
    m_request = plug;
    const std::uint64_t ticket = ++m_requestsMade;
    // The lock is released for the shutdown and wake, because the worker takes m_mutex at the
    // start of every round.
    lock.unlock();
    if (plug == 0) m_link->ShutdownClient();  // also breaks off an image being sent
    Wake();
    lock.lock();
    // stopping also ends the wait, so a Stop racing with this call does not leave it blocked.
    m_changed.wait(lock, [&] { return m_requestsDone >= ticket || m_link->stopping; });
}

void BoardSimulator::Unplug() {
    Request(0);
}
void BoardSimulator::Replug() {
    Request(1);
}

bool BoardSimulator::Plugged() const {
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

bool BoardSimulator::WaitForUnplugged(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return !m_plugged; });
}

// Arms a one-shot pull of the cable. takeChunk fires it once the packet under way has the given
// code (any code, if none is given) and at least `bytes` bytes have arrived.
void BoardSimulator::UnplugDuringPacket(std::optional<std::uint8_t> code, std::size_t bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_unplugDuring = UnplugPoint{code, bytes};
    }
    AwaitRound();
}

// A negative rate is treated as 0, which stops flooding. spoil is passed to UnaskedStatus for
// every flooded packet.
void BoardSimulator::Flood(int perSecond, std::optional<Fault> spoil) {
    {
        std::lock_guard lock(m_mutex);
        m_floodPerSecond = std::max(perSecond, 0);
        m_floodSpoil = spoil;
    }
    Wake();
}

void BoardSimulator::StopFlood() {
    Flood(0);
}

bool BoardSimulator::HostConnected() const {
    return m_hostConnected;
}

bool BoardSimulator::WaitForHost(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_hostConnected.load(); });
}

bool BoardSimulator::WaitForHostGone(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return !m_hostConnected.load(); });
}

void BoardSimulator::Run() {
    std::vector<std::uint8_t> buffer(kReceiveBuffer);
    std::vector<Outgoing> outgoing;
    LinkPacer pace;
    std::optional<Clock::time_point> nextFlood;

    // The sink is copied out under m_mutex and called without it, so a sink can call back into the
    // simulator without deadlocking.
    auto logLine = [this](const PacketRecord* r, const std::string& text) {
        std::function<void(const std::string&)> sink;
        PacketDetail detail = PacketDetail::Parameters;
        {
            std::lock_guard lock(m_mutex);
            sink = m_sink;
            detail = m_sinkDetail;
        }
        if (sink) sink(r ? DescribePacket(*r, detail) : text);
    };
    auto logText = [&](const std::string& text) { logLine(nullptr, text); };
    // A packet too short for a frame head is logged with code 0. total exceeds bytes.size() when
    // an image followed the packet.
    auto record = [&](Direction direction, std::span<const std::uint8_t> bytes, std::size_t total,
                      bool good) {
        PacketRecord r;
        r.direction = direction;
        const std::optional<protocol::FrameHead> head = protocol::ReadFrameHead(bytes);
        r.code = head ? head->code : 0;
        r.bytes.assign(bytes.begin(), bytes.end());
        r.totalBytes = total;
        r.good = good;
        r.time = Clock::now();
        logLine(&r, {});
        m_log.Add(std::move(r));
    };
    // Drops the host but keeps listening, so the host can reconnect; pullCable closes the listener
    // as well.
    auto disconnect = [&] {
        m_link->CloseClient();
        {
            std::lock_guard lock(m_mutex);
            m_hostConnected = false;
        }
        m_changed.notify_all();
    };
    // The cable pulled by a fault: as Unplug, from the simulator's own thread.
    auto pullCable = [&] {
        {
            std::lock_guard lock(m_mutex);
            m_link->CloseClient();
            // With the listener closed, the host cannot reconnect until Replug.
            m_link->CloseListen();
            m_plugged = false;
            m_hostConnected = false;
        }
        m_changed.notify_all();
    };
    auto send = [&](std::vector<Outgoing>& items) {
        for (Outgoing& out : items) {
            const int fd = m_link->clientFd.load();
            if (fd < 0) break;  // no host: the board's words go nowhere, as on a loose cable
            bool ok = SendAll(fd, out.packet.data(), out.packet.size());
            pace.Carry(out.packet.size());
            std::size_t total = out.packet.size();
            bool pulled = false;
            if (ok && out.image) {
                const Bytes& image = *out.image;
                // unplugAfter takes precedence over stallAfter, and either cuts the image at that
                // byte count. Only unplugAfter then pulls the cable; a stall leaves the host
                // waiting for the rest. Example: an 8000-byte image with stallAfter 3000 sends
                // 3000 bytes.
                const std::size_t cut =
                    out.unplugAfter.value_or(out.stallAfter.value_or(image.size()));
                const std::size_t end = std::min(image.size(), cut);
                ok = SendTransfers(fd, image.data(), end, pace);
                // The record counts the full image size even when the image was cut short.
                total += image.size();
                pulled = out.unplugAfter.has_value();
            }
            // Packets that carry an image are recorded as good without CheckPacket.
            const bool good =
                out.image || protocol::CheckPacket(out.packet) == protocol::PacketCheck::Good;
            record(Direction::BoardToHost, out.packet, total, good);
            if (pulled) {
                pullCable();
                break;
            }
            if (!ok) {
                disconnect();
                break;
            }
        }
        // Items left after a break are discarded, not kept for a later host.
        items.clear();
    };
    auto receivePacket = [&](std::span<const std::uint8_t> packet) {
        const bool good = protocol::CheckPacket(packet) == protocol::PacketCheck::Good;
        record(Direction::HostToBoard, packet, packet.size(), good);
        if (!good) return;  // a board ignores a command it cannot trust
        std::lock_guard lock(m_mutex);
        // A pending per-code stop becomes a full stop once a good packet with that code arrives.
        // That packet is still handed to the board.
        if (m_stopReadingAfter && protocol::ReadFrameHead(packet)->code == *m_stopReadingAfter) {
            m_stopReading = true;
            m_stopReadingAfter.reset();
        }
        // Board is used under m_mutex because the control methods reach it from other threads.
        auto replies = m_board->Receive(packet, Clock::now());
        outgoing.insert(outgoing.end(), std::make_move_iterator(replies.begin()),
                        std::make_move_iterator(replies.end()));
    };
    auto holding = [&] {
        std::lock_guard lock(m_mutex);
        return m_stopReading;
    };
    auto takeChunk = [&](std::span<const std::uint8_t> chunk) {
        Bytes& inbox = m_link->inbox;
        inbox.insert(inbox.end(), chunk.begin(), chunk.end());
        m_link->lastChunk = Clock::now();
        {
            std::unique_lock lock(m_mutex);
            // Only the packet at the front is under way; its code is known from its sixth byte.
            if (m_unplugDuring && inbox.size() > 5 &&
                (!m_unplugDuring->code || inbox[5] == *m_unplugDuring->code) &&
                inbox.size() >= m_unplugDuring->bytes) {
                m_unplugDuring.reset();
                lock.unlock();
                // The partial packet is logged as bad before the cable is pulled.
                record(Direction::HostToBoard, inbox, inbox.size(), false);
                pullCable();  // clears the inbox
                return;
            }
        }
        while (inbox.size() >= 4) {
            // Each host packet starts with a little-endian 32-bit count, and the packet length is
            // that count plus 5. For example, a count of 7 means a 12-byte packet.
            const std::uint64_t total = std::uint64_t{protocol::ReadLe32(inbox.data())} + 5;
            // A length below 6 or above 32 MiB leaves no way to find the next packet, so the whole
            // inbox is logged as bad and dropped.
            if (total < 6 || total > kMaxHostPacket) {
                record(Direction::HostToBoard, inbox, inbox.size(), false);
                inbox.clear();
                break;
            }
            // While reading is held, complete packets stay in the inbox until the hold is cleared.
            if (inbox.size() < total || holding()) break;
            receivePacket(std::span<const std::uint8_t>(inbox.data(), total));
            inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(total));
        }
    };

    for (;;) {
        std::optional<Clock::time_point> deadline;
        std::string replugError;
        bool stopReading = false;
        {
            // Each round first applies, under m_mutex, the pace, pending plug requests and the
            // poll deadline. It then polls, accepts, reads, drops stale partial packets, ticks the
            // board and sends.
            std::lock_guard lock(m_mutex);
            if (m_link->stopping) break;
            stopReading = m_stopReading;
            if (pace.BytesPerSecond() != m_linkPace) pace.SetBytesPerSecond(m_linkPace);
            // The round counter is raised after the pace is applied, so the AwaitRound in
            // SetLinkPace returns only once the new pace is in effect.
            ++m_rounds;
            m_changed.notify_all();
            if (m_requestsDone < m_requestsMade) {
                if (m_request == 0 && m_plugged) {
                    m_link->CloseClient();
                    m_link->CloseListen();
                    m_plugged = false;
                    m_hostConnected = false;
                } else if (m_request == 1 && !m_plugged) {
                    // A failed Listen leaves the board unplugged. Its error is logged after the
                    // lock is released.
                    m_plugged = m_link->Listen(&replugError);
                }
                m_requestsDone = m_requestsMade;
                m_changed.notify_all();
            }
            deadline = m_board->NextDeadline();
            // Flooding runs only while a host is connected, and the first flooded packet falls due
            // at once.
            if (m_floodPerSecond <= 0 || m_link->clientFd.load() < 0) {
                nextFlood.reset();
            } else {
                if (!nextFlood) nextFlood = Clock::now();
                if (!deadline || *nextFlood < *deadline) deadline = nextFlood;
            }
        }
        if (!replugError.empty()) logText("replug failed: " + replugError);
        if (!m_link->inbox.empty() && !stopReading) {
            // A partial packet shortens the poll so it can be dropped on time. A held link skips
            // this and keeps the partial packet.
            const auto giveUp = m_link->lastChunk + kPartialPacketTimeout;
            if (!deadline || giveUp < *deadline) deadline = giveUp;
        }

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {m_link->wakeFd, POLLIN, 0};
        const int listenIndex = m_link->listenFd >= 0 ? static_cast<int>(count) : -1;
        if (listenIndex >= 0) fds[count++] = {m_link->listenFd, POLLIN, 0};
        const int client = m_link->clientFd.load();
        const int clientIndex = client >= 0 ? static_cast<int>(count) : -1;
        // A stalled board leaves the chunks on the link (the host's write then times out) but
        // still notices the host going away.
        const short clientEvents = stopReading ? POLLRDHUP : POLLIN | POLLRDHUP;
        if (clientIndex >= 0) fds[count++] = {client, clientEvents, 0};
        int timeoutMs = -1;
        if (deadline) {
            // Rounded up so poll does not wake just before the deadline and spin; a deadline
            // already past gives 0.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeoutMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        // EINTR just starts a new round. Any other poll failure ends the worker.
        if (::poll(fds, count, timeoutMs) < 0 && errno != EINTR) break;

        // Reading the eventfd resets its counter, so the next poll blocks again.
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] const auto n = ::read(m_link->wakeFd, &value, sizeof value);
        }
        if (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN)) {
            const int fd = ::accept4(m_link->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && m_link->clientFd.load() >= 0) {
                ::close(fd);  // one device, one holder: a second host finds it taken
            } else if (fd >= 0) {
                ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
                {
                    std::lock_guard lock(m_link->fdMutex);
                    // Created under fdMutex, the same lock under which CloseClient closes it.
                    m_link->ackFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
                }
                // Connected before the hello goes out, so a host that has read it finds the
                // board holding its connection.
                m_link->clientFd = fd;
                {
                    std::lock_guard lock(m_mutex);
                    m_hostConnected = true;
                }
                m_changed.notify_all();
                // A failed eventfd or hello drops the host at once, so the host sees the
                // connection close.
                if (m_link->ackFd < 0 || !SendHello(fd, m_link->ackFd)) disconnect();
            }
        }
        if (clientIndex >= 0 && stopReading) {
            if (fds[clientIndex].revents) disconnect();  // only a hang-up is watched for
        } else if (clientIndex >= 0 && fds[clientIndex].revents) {
            // A hang-up is noted before reading, so data still queued is read and acknowledged
            // first and the connection is dropped afterwards.
            const bool hangUp = fds[clientIndex].revents & (POLLHUP | POLLRDHUP | POLLERR);
            for (;;) {
                const ssize_t n = ::recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
                // Taken off the link: the host's transfer is complete, as a bulk OUT transfer
                // is once the board has acknowledged it (on a paced link, once it has crossed).
                if (n > 0) pace.Carry(static_cast<std::size_t>(n));
                // The ack counts every chunk taken, including an empty one. A zero read on a
                // hung-up socket is the end of the stream and is not acknowledged.
                if (n > 0 || (n == 0 && !hangUp)) ::eventfd_write(m_link->ackFd, 1);
                if (n > 0) {
                    takeChunk(
                        std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
                    // Replies go out as soon as a chunk completes a packet, before anything more
                    // is read, so they follow the order of the host's requests.
                    send(outgoing);
                    // Reading stops if sending lost the host or if a packet just set the hold.
                    if (m_link->clientFd.load() < 0 || holding()) break;
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                // Zero bytes: an empty OUT chunk, or the end of the connection, which the next
                // poll then reports as a hang-up.
                if (n == 0 && !hangUp) break;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !hangUp) break;
                disconnect();
                break;
            }
        }
        // A held link keeps what it had not taken yet for when it reads again.
        if (!m_link->inbox.empty() && !holding() &&
            Clock::now() - m_link->lastChunk >= kPartialPacketTimeout) {
            record(Direction::HostToBoard, m_link->inbox, m_link->inbox.size(), false);
            m_link->inbox.clear();
        }
        {
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            // Tick hands back whatever the board has due at now. It is sent together with the
            // flooded packets below.
            auto due = m_board->Tick(now);
            outgoing.insert(outgoing.end(), std::make_move_iterator(due.begin()),
                            std::make_move_iterator(due.end()));
            if (nextFlood && m_floodPerSecond > 0 && m_link->clientFd.load() >= 0) {
                const auto interval =
                    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                    m_floodPerSecond;
                // What fell due since the last round, a bounded batch: a host that reads slowly
                // gets a steady stream, not a burst that makes up for lost time.
                for (int batch = 0; *nextFlood <= now && batch < 64; ++batch) {
                    outgoing.push_back({m_board->UnaskedStatus(now, m_floodSpoil), {}, {}, {}});
                    *nextFlood += interval;
                }
                if (*nextFlood <= now) nextFlood = now + interval;
            }
        }
        send(outgoing);
    }
}

std::vector<PacketRecord> BoardSimulator::Records() const {
    // The log calls do not take m_mutex.
    return m_log.Records();
}
std::size_t BoardSimulator::RecordCount() const {
    return m_log.Count();
}
void BoardSimulator::ClearRecords() {
    m_log.Clear();
}

std::optional<PacketRecord> BoardSimulator::WaitForPacket(Direction direction, std::uint8_t code,
                                                          std::chrono::milliseconds timeout,
                                                          std::size_t from) const {
    return m_log.WaitFor(direction, code, timeout, from);
}

std::optional<PacketRecord> BoardSimulator::WaitForPacket(Direction direction, protocol::Code code,
                                                          std::chrono::milliseconds timeout,
                                                          std::size_t from) const {
    return m_log.WaitFor(direction, protocol::ToByte(code), timeout, from);
}

void BoardSimulator::SetLogSink(std::function<void(const std::string&)> sink, PacketDetail detail) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
    m_sinkDetail = detail;
}

BoardModel BoardSimulator::Model() const {
    std::lock_guard lock(m_mutex);
    return m_board->Model();
}

void BoardSimulator::SetTimings(const BoardTimings& timings) {
    std::lock_guard lock(m_mutex);
    m_board->SetTimings(timings);
}

void BoardSimulator::SetLinkPace(std::uint64_t bytesPerSecond) {
    {
        std::lock_guard lock(m_mutex);
        m_linkPace = bytesPerSecond;
    }
    AwaitRound();  // everything the link carries after this goes at the new pace
}

std::uint64_t BoardSimulator::LinkPace() const {
    std::lock_guard lock(m_mutex);
    return m_linkPace;
}

std::uint8_t BoardSimulator::State() const {
    std::lock_guard lock(m_mutex);
    return m_board->State(Clock::now());
}

void BoardSimulator::SetState(std::uint8_t state, std::uint8_t progress) {
    std::lock_guard lock(m_mutex);
    m_board->SetState(state, progress);
}

void BoardSimulator::SetError(std::uint8_t error) {
    std::lock_guard lock(m_mutex);
    m_board->SetError(error);
}

std::uint8_t BoardSimulator::Setting(protocol::Code code) const {
    std::lock_guard lock(m_mutex);
    return m_board->Setting(protocol::ToByte(code));
}

void BoardSimulator::SetSetting(protocol::Code code, std::uint8_t value) {
    std::lock_guard lock(m_mutex);
    m_board->SetSetting(protocol::ToByte(code), value);
}

void BoardSimulator::SetShippingValue(std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    m_board->SetShippingValue(value);
}

int BoardSimulator::Page() const {
    std::lock_guard lock(m_mutex);
    return m_board->Page(Clock::now());
}

void BoardSimulator::SetPage(int page) {
    std::lock_guard lock(m_mutex);
    m_board->SetPage(page);
}

void BoardSimulator::SetUpdateMode(bool on) {
    std::lock_guard lock(m_mutex);
    m_board->SetUpdateMode(on);
}

bool BoardSimulator::UpdateMode() const {
    std::lock_guard lock(m_mutex);
    return m_board->UpdateMode();
}

void BoardSimulator::InjectFault(Fault fault, int count, std::optional<std::uint8_t> code) {
    {
        std::lock_guard lock(m_mutex);
        // All faults except StopReading go to the board.
        if (fault != Fault::StopReading) {
            m_board->InjectFault(fault, count, code);
            return;
        }
        // With a code, the hold waits for that packet and this returns without waiting for a
        // round.
        if (code) {
            m_stopReadingAfter = code;
            return;
        }
        m_stopReading = true;
    }
    AwaitRound();  // no chunk sent after this returns is taken
}

void BoardSimulator::ClearFault(Fault fault) {
    {
        std::lock_guard lock(m_mutex);
        if (fault != Fault::StopReading) {
            m_board->ClearFault(fault);
            return;
        }
        // Clearing StopReading also drops a pending per-code stop. The awaited round lets the
        // worker read again the chunks it left on the link.
        m_stopReading = false;
        m_stopReadingAfter.reset();
    }
    AwaitRound();
}

void BoardSimulator::AwaitRound() {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) return;
    // Waits until a round begins after the counter is read, so that round's locked section sees
    // every change made before the call. stopping also ends the wait.
    const std::uint64_t round = m_rounds;
    lock.unlock();
    Wake();
    lock.lock();
    m_changed.wait(lock, [&] { return m_rounds > round || m_link->stopping; });
}

QImage BoardSimulator::Sheet(int page) const {
    std::lock_guard lock(m_mutex);
    return m_board->Sheet(page);
}

void BoardSimulator::SetSheet(const QImage& sheet, int page) {
    std::lock_guard lock(m_mutex);
    m_board->SetSheet(sheet, page);
}

BoardSimulator::ImageInfo BoardSimulator::ExpectedImage() const {
    std::lock_guard lock(m_mutex);
    const BoardImage image = m_board->Image();
    // Copies the board's image bytes out while the lock is held.
    return {image.height, image.width, image.colorFlag, *image.bytes};
}

std::vector<std::uint8_t> BoardSimulator::SecurityBlock() const {
    std::lock_guard lock(m_mutex);
    return m_board->SecurityBlock();
}

std::vector<std::uint8_t> BoardSimulator::HeaderFooterBlock() const {
    std::lock_guard lock(m_mutex);
    return m_board->HeaderFooterBlock();
}

std::vector<std::uint8_t> BoardSimulator::Firmware() const {
    std::lock_guard lock(m_mutex);
    return m_board->Firmware();
}

}  // namespace deskmate::sim
