#pragma once
// What the session has to tell the user. The session shows no box itself: the application shows
// each notice as a message box, with the texts of its configuration. Emitted on the GUI thread;
// a connection made on that thread runs the box before the session goes on, as a box shown in
// place would.

#include <QObject>
#include <QString>

namespace deskmate::device {

enum class SessionNotice {
    UsbOpenError,  // the link could not be opened, or the listener not started
    DetachError,   // the board left during a firmware or header/footer transfer
    WriteError,    // a write failed and the board is still there
    CommandError,  // a bad packet came in
    ModeError,     // the board refused in its current mode
};

// The texts of the notices and the caption of their boxes, from the configuration record.
struct NoticeTexts {
    QString caption;
    QString usbOpenError;
    QString detachError;
    QString writeError;
    QString commandError;
    QString modeError;

    const QString& Text(SessionNotice notice) const;
};

class NoticeSignals : public QObject {
    Q_OBJECT
  signals:
    void Notice(deskmate::device::SessionNotice notice);
};

}  // namespace deskmate::device
