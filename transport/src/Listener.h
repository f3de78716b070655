#pragma once
// The listening thread: reads the IN pipe with no time-out and hands every completed transfer,
// unsplit and unjoined, to the data callback.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "Device.h"
#include "tovel.h"

namespace deskmate::transport {

class Listener {
  public:
    ~Listener();

    // Starts reading `device`, calling the callback that `callback` holds at each transfer.
    // A listener still running is stopped first: two readers on one pipe would split the board's
    // packets between them. False when the thread cannot be started.
    bool Start(std::shared_ptr<Device> device, const std::atomic<TovelDataCallback>* callback);
    // False when no listener was started; otherwise wakes the pending read and joins the thread
    // (also one that has already ended by itself).
    bool Stop();

  private:
    // What one thread works on; owned jointly so that a thread detached from inside its own data
    // callback never sees the state of the listener started after it.
    struct Run {
        std::shared_ptr<Device> device;
        const std::atomic<TovelDataCallback>* callback = nullptr;
        std::atomic<bool> stop = false;
        std::atomic<int> lastError = 0;  // the TransferResult that ended the thread
    };

    static void Loop(std::shared_ptr<Run> run);
    void StopLocked();

    std::mutex m_mutex;
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};

}  // namespace deskmate::transport
