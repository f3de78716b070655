#pragma once
// What the session reports to the main panel and the control panels. Emitted on the GUI thread.

#include <QObject>
#include <QString>

#include "device/SessionRecord.h"

namespace deskmate::device {

class PanelSignals : public QObject {
    Q_OBJECT
  signals:
    // The panel's buttons and the tray's exit item take clicks (or not) while the session
    // identifies the board.
    void ButtonsEnabled(bool on);
    // The board's model is known: `label` names it on the panels; the layouts follow `model`.
    void Identified(deskmate::device::Model model, const QString& label);
    // Identification and the settings queries are done: the panel comes up.
    void Ready();
    // A second start asked for the panel.
    void ShowRequested(bool connected);
    // The T-30 markers go off if they are on.
    void MarkersOff();
    void ColourChanged(int value);
    void DensityChanged(int value);
    // 1 or 2 prohibit colour, 0 allows it.
    void ColourProhibition(int value);
    // the current page, blinking the destination while the sheet moves.
    void PageStatus(int current, int destination, bool moving);
    // The board left: the panel goes to the tray unless a work window is open.
    void HideIfAlone();
    // Once a second while the T-30 panel is up: keep it on top.
    void KeeperTick();
};

}  // namespace deskmate::device
