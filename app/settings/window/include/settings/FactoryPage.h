#pragma once
// The factory page (shown with FactoryMode): the shipping destination and the factory reset,
// which clears the board's header and footer, resets it and writes the factory defaults of the
// device page back. Fixed English texts. GUI thread.
//
// While the reset runs the page emits Busy(true): the window's Close and the tray's exit item
// stay off until it has ended.

#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::settings {

class DevicePage;
class RadioGroup;

class FactoryPage : public QWidget {
    Q_OBJECT
  public:
    FactoryPage(device::DeviceSession& session, platform::Dialogs& dialogs, DevicePage& devicePage,
                QWidget* parent = nullptr);

    // The window is shown: the "R-30U" item offered only to R-30 boards from firmware 8.
    void UpdateShippingItems();
    // Showing the page, and closing the window: "Ready", bar at 0.
    void ResetFactoryLabel();

    void btShipDestSetClick();
    void BtFactoryResetClick();

    RadioGroup* rgShippingdestination = nullptr;
    QPushButton* btShipDestSet = nullptr;
    QGroupBox* GbFactoryReset = nullptr;
    QLabel* LbFactoryReset = nullptr;
    QProgressBar* ProgressBar3 = nullptr;
    QPushButton* BtFactoryReset = nullptr;

  signals:
    void Busy(bool busy);
    // The shipping setting may have changed the colour prohibition: the device page's group
    // follows the colour-capable flag.
    void ColourCapabilityChanged();

  private:
    bool Connected();
    void ShowResetState(const QString& text, bool error);
    void Box(const QString& text);

    device::DeviceSession& m_session;
    platform::Dialogs& m_dialogs;
    DevicePage& m_devicePage;
};

}  // namespace deskmate::settings
