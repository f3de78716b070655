#pragma once
// Bounded waits in steps of 10 ms, as the board conversations use them.
//
// Every wait is a fixed number of steps, so nothing waits without a limit. The pumping form
// runs the calling thread's pending events after each step, so windows stay alive and posted
// application events (board replies among them) are handled while the caller waits.

#include <functional>

namespace deskmate::platform {

inline constexpr int kWaitStepMs = 10;

// Waits `steps` x 10 ms, processing pending events after each step. When `done` is given the
// wait ends early as soon as it returns true (tested before the first step and after each).
// Returns whether `done` became true (always false without one).
bool WaitPumping(int steps, const std::function<bool()>& done = {});

// The same bounded wait without running any events (for a caller that only polls a flag
// written by another thread).
bool WaitPolling(int steps, const std::function<bool()>& done);

// Runs the calling thread's pending events once (the "process messages" of the conversations).
void PumpEvents();

}  // namespace deskmate::platform
