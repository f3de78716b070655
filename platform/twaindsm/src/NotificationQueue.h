#pragma once
// Notifications from data sources waiting for one application's thread. Sources push from any
// thread; the descriptor is readable while something waits.

#include <deque>
#include <mutex>
#include <vector>

#include "twaindsm/twain.h"

namespace deskmate::platform {

struct Notification {
    TW_UINT32 sourceId = 0;
    TW_UINT16 message = MSG_NULL;
};

class NotificationQueue {
  public:
    NotificationQueue();
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // -1 when no descriptor could be created; notifications are still queued then.
    int Descriptor() const { return m_eventFd; }

    void Push(Notification notification);
    // Everything waiting, oldest first; the descriptor is no longer readable afterwards unless
    // a push came in meanwhile.
    std::vector<Notification> TakeAll();
    void DropSource(TW_UINT32 sourceId);

  private:
    std::mutex m_mutex;
    std::deque<Notification> m_waiting;
    int m_eventFd = -1;
};

}  // namespace deskmate::platform
