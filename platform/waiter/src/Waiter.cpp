/*
 * Pumping and Polling both run Wait, which sleeps on the injected clock one step at a time and
 * tests the condition before the first step and after each.
 */
#include "platform/Waiter.h"

namespace deskmate::platform {

Waiter::Waiter(Clock& clock, std::function<void()> pump)
    : m_clock(clock), m_pump(std::move(pump)) {}

bool Waiter::Pumping(Duration limit, const Condition& done) {
    return Wait(limit, done, true);
}

bool Waiter::Polling(Duration limit, const Condition& done) {
    return Wait(limit, done, false);
}

void Waiter::Pump() {
    if (m_pump) m_pump();
}

bool Waiter::Wait(Duration limit, const Condition& done, bool pump) {
    if (done && done()) return true;
    // Integer division: a 25 ms limit gives 2 steps, and a limit under 10 ms gives none.
    const auto steps = limit / kStep;
    for (Duration::rep i = 0; i < steps; ++i) {
        m_clock.SleepFor(kStep);
        if (pump) Pump();
        if (done && done()) return true;
    }
    return false;
}

}  // namespace deskmate::platform
