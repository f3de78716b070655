/*
 * Queues an AppEvent carrying type, parameter and payload on the target; Qt's event loop then owns
 * it.
 */
#include "device/AppEvent.h"

#include <QCoreApplication>

namespace deskmate::device {

void PostAppEvent(QObject* target, int type, std::int64_t wParam,
                  std::vector<std::uint8_t> payload) {
    QCoreApplication::postEvent(target, new AppEvent(type, wParam, std::move(payload)));
}

}  // namespace deskmate::device
