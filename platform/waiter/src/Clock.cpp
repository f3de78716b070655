/*
 * SteadyClock ties the Clock interface to the monotonic steady clock, truncated to whole
 * milliseconds, and to a real thread sleep.
 */
#include "platform/Clock.h"

#include <thread>

namespace deskmate::platform {

Clock::Duration SteadyClock::Now() const {
    return std::chrono::duration_cast<Duration>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::SleepFor(Duration duration) {
    std::this_thread::sleep_for(duration);
}

SteadyClock& SteadyClock::Instance() {
    static SteadyClock clock;
    return clock;
}

}  // namespace deskmate::platform
