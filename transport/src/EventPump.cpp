/*
 * Serves pending Qt events only on the application's own thread, and does nothing when no
 * QCoreApplication exists.
 */
#include "EventPump.h"

#include <QCoreApplication>
#include <QThread>

namespace deskmate::transport {

void PumpCallerEvents() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace deskmate::transport
