#pragma once
// A clock for tests: sleeping moves its time on at once, so a wait that runs out returns
// immediately, having "waited" exactly its bound. Thread-safe.

#include <atomic>

#include "platform/Clock.h"

namespace deskmate::platform {

class FakeClock : public Clock {
  public:
    Duration Now() const override { return Duration(m_now.load()); }
    void SleepFor(Duration duration) override { Advance(duration); }
    void Advance(Duration duration) { m_now += duration.count(); }
    // The time slept away so far.
    Duration Slept() const { return Now(); }

  private:
    std::atomic<Duration::rep> m_now{0};
};

}  // namespace deskmate::platform
