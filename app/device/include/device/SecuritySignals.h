#pragma once
// What the session reports about the board's security settings. Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class SecuritySignals : public QObject {
    Q_OBJECT
  signals:
    // A data-block answer: 1 written (0xF0), 2 failed (0xFF).
    void BlockResult(int result);
    void CertificationStatus(bool enabled);
};

}  // namespace deskmate::device
