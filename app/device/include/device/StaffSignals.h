#pragma once
// What the session reports to the service staff's pages. Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class StaffSignals : public QObject {
    Q_OBJECT
  signals:
    // The board's answer to a shipping query (code 34); 0xFFFF: the shipping setting is complete.
    void ShippingValue(int value);
    // The board's answer to a factory-flag query (code 44).
    void FactoryFlag(bool set);
};

}  // namespace deskmate::device
