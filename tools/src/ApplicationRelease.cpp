#include "drvtools/ApplicationRelease.h"

#include <QFileInfo>

#include "platform/ApplicationChannel.h"
#include "platform/Clock.h"
#include "platform/SingleInstanceChannel.h"
#include "platform/Waiter.h"

namespace deskmate::tools {

ReleaseOutcome ReleaseRunningApplication(std::chrono::milliseconds bound) {
    using platform::SingleInstanceChannel;
    if (!SingleInstanceChannel::Send(platform::kApplicationChannelName,
                                     platform::kReleaseDeviceMessage)) {
        return ReleaseOutcome::NoApplication;
    }
    // The holder's socket disappears when its channel closes, which the application does only
    // after it has closed its link to the board.
    const QString socket = SingleInstanceChannel::SocketPath(platform::kApplicationChannelName);
    platform::Waiter waiter(platform::SteadyClock::Instance(), {});
    const bool ended = waiter.Polling(bound, [&socket] { return !QFileInfo::exists(socket); });
    return ended ? ReleaseOutcome::Released : ReleaseOutcome::StillRunning;
}

}  // namespace deskmate::tools
