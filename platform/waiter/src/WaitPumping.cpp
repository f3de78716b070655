#include "platform/WaitPumping.h"

#include <QCoreApplication>
#include <QThread>

namespace deskmate::platform {

void PumpEvents() {
    // Posted events first (the board replies arrive that way), then whatever the loop has.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitPumping(int steps, const std::function<bool()>& done) {
    if (done && done()) return true;
    for (int i = 0; i < steps; ++i) {
        QThread::msleep(kWaitStepMs);
        PumpEvents();
        if (done && done()) return true;
    }
    return false;
}

bool WaitPolling(int steps, const std::function<bool()>& done) {
    if (done()) return true;
    for (int i = 0; i < steps; ++i) {
        QThread::msleep(kWaitStepMs);
        if (done()) return true;
    }
    return false;
}

}  // namespace deskmate::platform
