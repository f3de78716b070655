#pragma once
// Asks a running Vantor_dm of this user to let go of the board (UM_RELEASE_DEVICE over its
// single-instance channel) before the board's access rule goes.
//
// The application closes its link and ends when it gets the message. Removing the rule takes no
// time at all here, so the tool waits, bounded, until the application has ended (its channel is
// gone) rather than racing it.

#include <chrono>

namespace deskmate::tools {

enum class ReleaseOutcome {
    NoApplication,  // nobody holds the channel: nothing to ask
    Released,       // the application got the message and has ended
    StillRunning,   // it got the message but had not ended within the bound
};

ReleaseOutcome ReleaseRunningApplication(std::chrono::milliseconds bound = std::chrono::seconds(5));

}  // namespace deskmate::tools
