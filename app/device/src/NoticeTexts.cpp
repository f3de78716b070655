/*
 * Maps each session notice to the message text stored for it. ModeError and any value outside the
 * listed cases both end at the switch's break and return the mode error text.
 */
#include "device/NoticeSignals.h"

namespace deskmate::device {

const QString& NoticeTexts::Text(SessionNotice notice) const {
    switch (notice) {
        case SessionNotice::UsbOpenError:
            return usbOpenError;
        case SessionNotice::DetachError:
            return detachError;
        case SessionNotice::WriteError:
            return writeError;
        case SessionNotice::CommandError:
            return commandError;
        case SessionNotice::ModeError:
            break;
    }
    return modeError;
}

}  // namespace deskmate::device
