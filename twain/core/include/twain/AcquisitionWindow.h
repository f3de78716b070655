#pragma once
// The acquisition window a source creates at MSG_ENABLEDS and destroys at MSG_DISABLEDS (or when
// the library unloads). Created, asked and destroyed on the application's thread.

#include <memory>

#include "twain/AcquisitionHost.h"
#include "twaindsm/twain.h"

namespace deskmate::twain {

class AcquisitionWindow {
  public:
    // Destroying the window ends the acquisition: the board link is closed and no call to the
    // host is made after the destructor returns.
    virtual ~AcquisitionWindow() = default;

    // MSG_PROCESSEVENT: true when `event` (the application's event, opaque here) belongs to this
    // window and has been consumed.
    virtual bool ProcessEvent(TW_MEMREF event) = 0;

    // The window for this source; null when it cannot be created.
    static std::unique_ptr<AcquisitionWindow> Create(AcquisitionHost& host);

    // A module built for tests may put a stand-in in front of the window (the windowless
    // virtual scanner): Create asks it first and shows the window when it gives null. Set while
    // the module loads, before any call; the shipped sources set none.
    using StandIn = std::unique_ptr<AcquisitionWindow> (*)(AcquisitionHost& host);
    static void SetStandIn(StandIn standIn);
};

}  // namespace deskmate::twain
