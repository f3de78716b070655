/*
 * Gives the waiter its Qt pump: each step first sends the thread's posted events, then processes
 * the rest; one such waiter serves the application.
 */
#include "platform/EventLoopWaiter.h"

#include <QCoreApplication>

namespace deskmate::platform {

void PumpEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

Waiter MakeEventLoopWaiter(Clock& clock) {
    return Waiter(clock, &PumpEvents);
}

Waiter& EventLoopWaiter() {
    static Waiter waiter = MakeEventLoopWaiter(SteadyClock::Instance());
    return waiter;
}

}  // namespace deskmate::platform
