#pragma once
// The service page (shown with ServiceMode): the board's temporary certification on and off.
// Fixed English texts. GUI thread.

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::settings {

class ServicePage : public QWidget {
    Q_OBJECT
  public:
    ServicePage(device::DeviceSession& session, platform::Dialogs& dialogs,
                QWidget* parent = nullptr);

    // The board's answer to code 35.
    void SetCertificationStatus(bool enabled);

    void BtTempCertEnableClick();
    void BtTempCertDisableClick();

    QGroupBox* GrBxTempCert = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LbTempStatus = nullptr;
    QPushButton* BtTempCertEnable = nullptr;
    QPushButton* BtTempCertDisable = nullptr;

  private:
    bool Connected();

    device::DeviceSession& m_session;
    platform::Dialogs& m_dialogs;
};

}  // namespace deskmate::settings
