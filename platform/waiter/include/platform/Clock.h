#pragma once
// The time the waits run on. The application uses the steady clock; tests put a FakeClock in its
// place so that a bounded wait that runs out costs no real time.

#include <chrono>

namespace deskmate::platform {

class Clock {
  public:
    using Duration = std::chrono::milliseconds;
    virtual ~Clock() = default;
    // Time since an arbitrary fixed point.
    virtual Duration Now() const = 0;
    // Blocks the calling thread for `duration` (a fake clock only moves its time on).
    virtual void SleepFor(Duration duration) = 0;
};

// std::chrono::steady_clock and a real sleep.
class SteadyClock : public Clock {
  public:
    Duration Now() const override;
    void SleepFor(Duration duration) override;
    // One for the process.
    static SteadyClock& Instance();
};

}  // namespace deskmate::platform
