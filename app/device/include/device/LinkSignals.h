#pragma once
// What the session reports about the link with the board and the application's own start and
// end. Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class LinkSignals : public QObject {
    Q_OBJECT
  signals:
    // The start message is being handled (before the tray and the link).
    void Started();
    // The desktop offers no tray: the panel must stay reachable as a normal window.
    void NoTray();
    // The application ends for good (the closing flag is set).
    void Ended();
    // The board arrived and its listener runs; the first queries follow.
    void Attached();
    // The board went away (or was declared gone).
    void Gone();
    // A write failed for good: the link is dropped.
    void WriteFailed();
    // The link was closed so that another program of this user can use the board; the session
    // takes the board back by itself (Attached follows).
    void Lent();
};

}  // namespace deskmate::device
