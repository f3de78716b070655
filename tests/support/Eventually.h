#pragma once
// The one way a test waits for something another thread, a timer or another process brings
// about. The limit only keeps a broken build from hanging the suite: it is generous enough for a
// loaded two-core machine and says nothing about speed (speed is measured in bench/).

#include <chrono>
#include <functional>

namespace deskmate::testing {

inline constexpr std::chrono::milliseconds kHangGuard = std::chrono::seconds(30);

// Tests `condition` until it holds, at most `limit`, in the application's 10 ms waiter steps (the
// limit counts steps, so a loaded machine only makes it longer). Called on the thread of a
// QCoreApplication, it runs that thread's pending Qt events after each step (board replies, timers
// and window events arrive that way); on any other thread, or without an application, it runs
// nothing. True when `condition` held.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = kHangGuard);

}  // namespace deskmate::testing
