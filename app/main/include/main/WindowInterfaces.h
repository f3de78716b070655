#pragma once
// What the main panel needs of the windows that other parts of the application build (image
// window, header/footer designer, marker manager, control panels). The main panel holds them
// through these interfaces; until a part is there a hidden placeholder stands in for it, so the
// start-up order and every "is it visible" rule already hold.

#include <QColor>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace deskmate::main {

// One monitor of the image window's monitor table (device name and rectangle).
struct MonitorEntry {
    QString deviceName;
    QRect rect;
};

class ImageWindow {
  public:
    virtual ~ImageWindow() = default;
    virtual QWidget* Widget() = 0;
    // An image is shown that has not been saved.
    virtual bool HasUnsavedImage() const = 0;
    // The next close does not ask about the unsaved image.
    virtual void SkipSaveQuestion() = 0;
    virtual void SetFilePath(const QString& folder) = 0;
    virtual void SetScanOptions(int resolution, bool headerFooterPrinted) = 0;
    // Rebuilds the monitor table from the screens and returns it.
    virtual std::vector<MonitorEntry> RefreshMonitors() = 0;
    virtual std::vector<MonitorEntry> Monitors() const = 0;
    // Grabs monitor `index` (0-based, of the monitor table) into the image window's captured
    // screen: 0, or 1 when the index is not 0 ... 9, not in the table, or the grab failed.
    virtual int CaptureMonitor(int index) = 0;
};

class DesignerWindow {
  public:
    virtual ~DesignerWindow() = default;
    virtual QWidget* Widget() = 0;
    // Asks to close (the designer may ask to save); false when the user refused.
    virtual bool CloseQuery() = 0;
};

class MarkerManager {
  public:
    virtual ~MarkerManager() = default;
    // Shows or hides the four marker windows in `colour` on `monitor` (virtual-screen pixels).
    virtual void ShowMarkers(bool show, const QColor& colour, const QRect& monitor) = 0;
    // Puts the four marker windows on top without activating them.
    virtual void RaiseMarkers() = 0;
};

class ControlPanel {
  public:
    virtual ~ControlPanel() = default;
    virtual QWidget* Widget() = 0;
    virtual void ShowModal() = 0;
};

}  // namespace deskmate::main
