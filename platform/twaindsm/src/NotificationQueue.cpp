/*
 * Queues notifications under a mutex and signals them through a non-blocking eventfd whose counter
 * grows by one per push; TakeAll resets the counter and empties the queue, and DropSource removes
 * one source's entries.
 */
#include "NotificationQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace deskmate::platform {

NotificationQueue::NotificationQueue() : m_eventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NotificationQueue::~NotificationQueue() {
    if (m_eventFd >= 0) {
        close(m_eventFd);
    }
}

void NotificationQueue::Push(Notification notification) {
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(notification);
    }
    if (m_eventFd >= 0) {
        const std::uint64_t one = 1;
        // Written after the lock is released; a nonzero counter keeps the descriptor readable
        // until the next TakeAll.
        [[maybe_unused]] const ssize_t written = write(m_eventFd, &one, sizeof one);
    }
}

std::vector<Notification> NotificationQueue::TakeAll() {
    // Reset the descriptor before taking the queue: a push racing with us then leaves it
    // readable again instead of being lost.
    if (m_eventFd >= 0) {
        std::uint64_t count = 0;
        // One read returns and zeroes the whole count, so three pushes give count 3; with nothing
        // pending the non-blocking read fails and is ignored.
        [[maybe_unused]] const ssize_t got = read(m_eventFd, &count, sizeof count);
    }
    std::lock_guard lock(m_mutex);
    std::vector<Notification> taken(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return taken;
}

void NotificationQueue::DropSource(TW_UINT32 sourceId) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_waiting, [sourceId](const Notification& n) { return n.sourceId == sourceId; });
}

}  // namespace deskmate::platform
