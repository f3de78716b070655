#include "Eventually.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/Clock.h"
#include "platform/EventLoopWaiter.h"
#include "platform/Waiter.h"

namespace deskmate::testing {

namespace {
// Decided at each step: a test may create its application after its first wait, and a helper
// thread of a Qt test must not run the GUI thread's events.
void PumpOnTheApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && app->thread() == QThread::currentThread()) platform::PumpEvents();
}
}  // namespace

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    platform::Waiter waiter(platform::SteadyClock::Instance(), &PumpOnTheApplicationThread);
    return waiter.Pumping(limit, condition);
}

}  // namespace deskmate::testing
