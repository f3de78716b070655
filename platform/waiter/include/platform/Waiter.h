#pragma once
// The one way this code waits: bounded waits in steps of 10 ms on a replaceable clock.
//
// Every wait has a limit, so nothing waits without end. The pumping form runs the caller's
// pending events after each step (the board's replies reach the GUI thread as posted events, and
// windows stay alive); the polling form runs nothing and only tests a condition written by
// another thread. What "running the pending events" means is given by the owner of the thread:
// the Qt event loop for the application (EventLoopWaiter), a progress callback or nothing for a
// plain library.

#include <functional>

#include "platform/Clock.h"

namespace deskmate::platform {

class Waiter {
  public:
    using Duration = Clock::Duration;
    using Condition = std::function<bool()>;
    static constexpr Duration kStep{10};

    // `clock` must outlive the waiter; `pump` runs the caller's pending events (may be empty).
    Waiter(Clock& clock, std::function<void()> pump);

    // Waits up to `limit` (in whole steps), running pending events after each step. Ends early
    // as soon as `done` returns true (tested before the first step and after each). Returns
    // whether `done` became true (always false without one).
    bool Pumping(Duration limit, const Condition& done = {});
    // The same bounded wait without running any events (without `done`: a plain pause).
    bool Polling(Duration limit, const Condition& done = {});
    // Runs the pending events once.
    void Pump();

    Clock& GetClock() { return m_clock; }

  private:
    bool Wait(Duration limit, const Condition& done, bool pump);

    Clock& m_clock;
    std::function<void()> m_pump;
};

}  // namespace deskmate::platform
