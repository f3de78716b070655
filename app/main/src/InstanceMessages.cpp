/*
 * Passes messages sent by a second start of the program, as received on the single-instance
 * channel, to the panel as application events.
 */
#include "main/InstanceMessages.h"

#include "device/AppEvent.h"
#include "main/TFormMain.h"
#include "platform/SingleInstanceChannel.h"

namespace deskmate::main {

void RouteInstanceMessages(platform::SingleInstanceChannel& channel, TFormMain& panel) {
    QObject::connect(
        &channel, &platform::SingleInstanceChannel::MessageReceived, &panel,
        [&panel](std::uint32_t message) {
            // Only these four codes are passed on. Any other value received is dropped.
            if (message == device::UM_SHOW_PANEL || message == device::UM_RELEASE_DEVICE ||
                message == device::UM_LEND_BOARD || message == device::UM_BOARD_RETURNED) {
                device::PostAppEvent(&panel, static_cast<int>(message));
            }
        });
}

}  // namespace deskmate::main
