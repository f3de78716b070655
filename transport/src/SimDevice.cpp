#include "SimDevice.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace deskmate::transport {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before `deadline` for poll(); -1 waits without a limit.
int PollTimeout(bool unlimited, Clock::time_point deadline) {
    if (unlimited) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

SimDevice::SimDevice(int socket, int ackFd)
    : m_socket(socket), m_ackFd(ackFd), m_haltEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SimDevice::~SimDevice() {
    if (m_socket >= 0) close(m_socket);
    if (m_ackFd >= 0) close(m_ackFd);
    if (m_haltEvent >= 0) close(m_haltEvent);
}

bool SimDevice::HasEndpoint(std::uint8_t endpoint) const {
    return endpoint == kPipeOut || endpoint == kPipeIn;
}

TransferResult SimDevice::Transfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                                   std::uint32_t* transferred, std::uint32_t timeoutMs,
                                   const std::atomic<bool>* cancel) {
    *transferred = 0;
    if (m_gone || m_haltEvent < 0) return TransferResult::Failed;
    if (endpoint == kPipeOut) return Send(data, length, transferred, timeoutMs);
    if (endpoint == kPipeIn) return Receive(data, length, transferred, timeoutMs, cancel);
    return TransferResult::Failed;
}

TransferResult SimDevice::Send(const std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* transferred, std::uint32_t timeoutMs) {
    // One OUT transfer at a time, as on the pipe: the count of chunks awaiting their
    // acknowledgement belongs to one sender.
    std::lock_guard lock(m_sendMutex);
    const bool unlimited = timeoutMs == 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ssize_t sent = send(m_socket, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return TransferResult::Failed;
        pollfd watch{m_socket, POLLOUT, 0};
        const int ready = poll(&watch, 1, PollTimeout(unlimited, deadline));
        if (ready == 0) return TransferResult::TimedOut;
        if (ready > 0 && (watch.revents & (POLLHUP | POLLERR)) != 0) return TransferResult::Failed;
        if (m_gone) return TransferResult::Failed;
    }
    ++m_unacknowledged;
    const TransferResult result = m_ackFd >= 0 ? AwaitAcknowledgement(unlimited, deadline)
                                               : AwaitEmptyQueue(unlimited, deadline);
    if (result == TransferResult::Ok) *transferred = length;
    return result;
}

TransferResult SimDevice::AwaitAcknowledgement(bool unlimited, Clock::time_point deadline) {
    // Counted, not just woken: a chunk that timed out earlier and is taken later is counted
    // against itself, not against the chunk sent after it.
    while (m_unacknowledged > 0) {
        // The socket is watched for nothing but its hang-up, which poll reports unasked.
        pollfd watch[2] = {{m_ackFd, POLLIN, 0}, {m_socket, 0, 0}};
        const int ready = poll(watch, 2, PollTimeout(unlimited, deadline));
        if (ready < 0 && errno != EINTR) return TransferResult::Failed;
        if (ready == 0) return TransferResult::TimedOut;
        if (m_gone || (watch[1].revents & (POLLHUP | POLLERR)) != 0) return TransferResult::Failed;
        eventfd_t taken = 0;
        if ((watch[0].revents & POLLIN) != 0 && eventfd_read(m_ackFd, &taken) == 0)
            m_unacknowledged -= std::min<std::uint64_t>(taken, m_unacknowledged);
    }
    return TransferResult::Ok;
}

TransferResult SimDevice::AwaitEmptyQueue(bool unlimited, Clock::time_point deadline) {
    // The kernel has no wake-up for a peer taking a datagram, so spin briefly (a board usually
    // reads within microseconds) and then back off.
    auto pause = std::chrono::microseconds(20);
    for (int round = 0;; ++round) {
        int queued = 0;
        if (ioctl(m_socket, SIOCOUTQ, &queued) != 0) return TransferResult::Failed;
        if (queued == 0) break;
        if (m_gone) return TransferResult::Failed;
        if (!unlimited && Clock::now() >= deadline) return TransferResult::TimedOut;
        if (round < 200) {
            sched_yield();
        } else {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(1000));
        }
    }
    m_unacknowledged = 0;
    return TransferResult::Ok;
}

TransferResult SimDevice::Receive(std::uint8_t* data, std::uint32_t length,
                                  std::uint32_t* transferred, std::uint32_t timeoutMs,
                                  const std::atomic<bool>* cancel) {
    const bool unlimited = timeoutMs == 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (cancel != nullptr && *cancel) return TransferResult::Cancelled;
        if (m_gone) return TransferResult::Failed;
        // Try first: while the board streams an image the next transfer is usually queued already.
        const std::int64_t size = TakeQueued(data, length);
        if (size > 0) {
            if (static_cast<std::uint64_t>(size) > length) return TransferResult::Overflow;
            *transferred = static_cast<std::uint32_t>(size);
            return TransferResult::Ok;
        }
        if (size < 0 && errno != EAGAIN && errno != EINTR) return TransferResult::Failed;
        pollfd watch[2] = {{m_socket, POLLIN, 0}, {m_haltEvent, POLLIN, 0}};
        if (size == 0) {
            // An empty datagram, or the end of the connection. A simulator that shuts only its
            // sending side leaves a hang-up of that side alone (POLLRDHUP), and every later read
            // ends at once: that is the removal too, not a reason to read again.
            watch[0].events = POLLIN | POLLRDHUP;
            if (poll(watch, 1, 0) > 0 && (watch[0].revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0)
                return TransferResult::Failed;
            if (!unlimited && Clock::now() >= deadline) return TransferResult::TimedOut;
            continue;
        }
        const int ready = poll(watch, 2, PollTimeout(unlimited, deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return TransferResult::Failed;
        }
        if (ready == 0) return TransferResult::TimedOut;
        if ((watch[1].revents & POLLIN) != 0) {
            eventfd_t ignored = 0;
            eventfd_read(m_haltEvent, &ignored);  // the flags above decide whether it was meant
        }
    }
}

std::int64_t SimDevice::TakeQueued(std::uint8_t* data, std::uint32_t length) {
    std::lock_guard lock(m_readAheadMutex);
    if (m_readAheadNext == m_readAheadCount) {
        m_readAheadNext = m_readAheadCount = 0;
        // A reader that takes more than a transfer reads its datagram alone, uncut.
        // MSG_TRUNC reports a datagram's real size, so an oversized transfer is seen, not cut.
        if (length > kInTransferSize) return recv(m_socket, data, length, MSG_DONTWAIT | MSG_TRUNC);
        iovec pieces[kReadAhead];
        mmsghdr messages[kReadAhead] = {};
        for (std::size_t i = 0; i < kReadAhead; ++i) {
            pieces[i] = {m_readAhead[i].data(), kInTransferSize};
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int count =
            recvmmsg(m_socket, messages, kReadAhead, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (count <= 0) return count;
        for (int i = 0; i < count; ++i) m_readAheadSize[i] = messages[i].msg_len;
        m_readAheadCount = static_cast<std::size_t>(count);
    }
    const std::uint32_t size = m_readAheadSize[m_readAheadNext];
    // Cut only where the caller's buffer cannot take it all, which it then hears of.
    std::memcpy(data, m_readAhead[m_readAheadNext].data(),
                std::min({size, length, kInTransferSize}));
    ++m_readAheadNext;
    return size;
}

void SimDevice::Halt(std::uint8_t endpoint) {
    if (endpoint == kPipeIn && m_haltEvent >= 0) eventfd_write(m_haltEvent, 1);
}

bool SimDevice::ResetPipe(std::uint8_t endpoint) {
    // The link keeps no pipe state to clear; a reset only fails on a board that is gone.
    return !m_gone && HasEndpoint(endpoint);
}

bool SimDevice::Reset() {
    return !m_gone;
}

void SimDevice::Abandon() {
    m_gone = true;
    // Wakes readers and senders blocked on the socket; the descriptor stays valid until the last
    // holder lets go.
    shutdown(m_socket, SHUT_RDWR);
    if (m_haltEvent >= 0) eventfd_write(m_haltEvent, 1);
}

}  // namespace deskmate::transport
