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
};

// Makes the window for `host` at MSG_ENABLEDS; null when it cannot be made. Each data-source
// module hands its factory to the DataSource, so the core knows windows only through this
// interface and never links the widget library.
using AcquisitionWindowFactory = std::unique_ptr<AcquisitionWindow> (*)(AcquisitionHost& host);

}  // namespace deskmate::twain
