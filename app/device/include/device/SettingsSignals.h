#pragma once
// What the session reports to the settings window. Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class SettingsSignals : public QObject {
    Q_OBJECT
  signals:
    void BoardDateTime(int year, int month, int day, int hour, int minute);
    // One second of the settings window's clock.
    void ClockTick();
    // The settings page's Set failed once: run it again.
    void RetryApply();
    // The board answered a service action: Close, Update and the tray's exit item are enabled.
    void ServiceAnswered();
};

}  // namespace deskmate::device
