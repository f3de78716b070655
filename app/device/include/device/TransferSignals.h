#pragma once
// What the session reports about header/footer transfers. Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class TransferSignals : public QObject {
    Q_OBJECT
  signals:
    // The board is in standby (`ready`) or not: the transfer button follows it.
    void HeaderFooterReady(bool ready);
    // The transfer of the header/footer file, in percent of its chunks.
    void HeaderFooterBar(int percent);
};

}  // namespace deskmate::device
