#pragma once
// The waiter of a Qt thread: its pumping form runs the thread's pending Qt events after each
// step, so posted application events (board replies among them) are handled while the caller
// waits and the windows stay alive.

#include "platform/Waiter.h"

namespace deskmate::platform {

// Runs the calling thread's pending events once (posted events first: the board replies arrive
// that way).
void PumpEvents();

// A waiter on `clock` that pumps the calling thread's Qt events (a FakeClock in tests).
Waiter MakeEventLoopWaiter(Clock& clock);

// The application's waiter: the steady clock and the Qt event loop.
Waiter& EventLoopWaiter();

}  // namespace deskmate::platform
