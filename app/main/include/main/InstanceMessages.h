#pragma once
// Routes the messages other processes send over the single-instance channel to the main panel.

namespace deskmate::platform {
class SingleInstanceChannel;
}

namespace deskmate::main {

class TFormMain;

// A second start's UM_SHOW_PANEL, the driver removal tool's UM_RELEASE_DEVICE and a borrower's
// UM_LEND_BOARD and UM_BOARD_RETURNED are posted to the panel as application messages; anything
// else is ignored.
void RouteInstanceMessages(platform::SingleInstanceChannel& channel, TFormMain& panel);

}  // namespace deskmate::main
