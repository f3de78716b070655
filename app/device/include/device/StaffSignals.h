#pragma once
// What the session reports to the service staff's pages. Emitted on the GUI thread.

#include <QObject>

namespace deskmate::device {

class StaffSignals : public QObject {
    Q_OBJECT
  signals:
    void ShippingValue(int value);
    void FactoryFlag(bool set);
};

}  // namespace deskmate::device
