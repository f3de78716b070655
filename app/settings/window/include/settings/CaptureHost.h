#pragma once
// What the capture page needs of the main window: the projector monitors as the image window
// lists them, and the two choices it keeps (monitor and marker colour, not saved).

#include <QString>
#include <vector>

namespace deskmate::settings {

class CaptureHost {
  public:
    virtual ~CaptureHost() = default;
    // Rebuilds the image window's monitor table from the screens; the device names in order.
    virtual std::vector<QString> RefreshMonitorNames() = 0;
    virtual int MonitorIndex() const = 0;
    virtual int MarkerColourIndex() const = 0;
    // Stores both, puts the colour's picture on the mark button and, with a board connected,
    // switches the markers off and on again in the new colour.
    virtual void ApplyCaptureChoice(int monitorIndex, int markerColourIndex) = 0;
};

}  // namespace deskmate::settings
