#pragma once
// What the session reports about the firmware: update mode and the progress of an update.
// Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class FirmwareSignals : public QObject {
    Q_OBJECT
  signals:
    // The board answered identification from its update mode.
    void UpdateMode();
    // The board's own progress (code 28); step 3 at 100 is the end of the update.
    void Progress(int step, int percent);
    // The transfer of the firmware file, in percent of its chunks.
    void Bar(int percent);
};

}  // namespace deskmate::device
