/*
 * Builds the service tab's temporary certification box. Its Enable and Disable buttons send
 * SetCertification through a short-lived StaffCommands only while the session is connected;
 * otherwise they show a not-connected message. The status label does not change on click: it
 * changes only through SetCertificationStatus, which TFormSettings::SetCertificationStatus calls.
 */
#include "settings/ServicePage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/DeviceSession.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "settings/StaffCommands.h"

namespace deskmate::settings {

ServicePage::ServicePage(device::DeviceSession& session, platform::Dialogs& dialogs,
                         QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("TabService"));
    auto* layout = new QVBoxLayout(this);
    GrBxTempCert = new QGroupBox(QStringLiteral("Temporary Certification"), this);
    GrBxTempCert->setObjectName(QStringLiteral("GrBxTempCert"));
    auto* grid = new QGridLayout(GrBxTempCert);
    Label1 = new QLabel(QStringLiteral("Status:"), GrBxTempCert);
    Label1->setObjectName(QStringLiteral("Label1"));
    LbTempStatus = new QLabel(QStringLiteral("Disable"), GrBxTempCert);
    LbTempStatus->setObjectName(QStringLiteral("LbTempStatus"));
    BtTempCertEnable = new QPushButton(QStringLiteral("Enable"), GrBxTempCert);
    BtTempCertEnable->setObjectName(QStringLiteral("BtTempCertEnable"));
    BtTempCertDisable = new QPushButton(QStringLiteral("Disable"), GrBxTempCert);
    BtTempCertDisable->setObjectName(QStringLiteral("BtTempCertDisable"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(LbTempStatus, 0, 1);
    grid->addWidget(BtTempCertEnable, 1, 0);
    grid->addWidget(BtTempCertDisable, 1, 1);
    // An empty third column takes the spare width, so the two real columns keep their natural
    // size.
    grid->setColumnStretch(2, 1);
    layout->addWidget(GrBxTempCert);
    layout->addStretch();
    connect(BtTempCertEnable, &QPushButton::clicked, this, &ServicePage::BtTempCertEnableClick);
    connect(BtTempCertDisable, &QPushButton::clicked, this, &ServicePage::BtTempCertDisableClick);
}

// Changes only the label text and sends nothing to the board.
void ServicePage::SetCertificationStatus(bool enabled) {
    LbTempStatus->setText(enabled ? QStringLiteral("Enable") : QStringLiteral("Disable"));
}

// Shows the not-connected message and returns false when the session is down, so each button
// handler needs only this one test.
bool ServicePage::Connected() {
    if (m_session.Connected()) return true;
    const AppConfig& c = Config();
    m_dialogs.Message(Text(c.MsgNotUsbConnect), Text(c.MsgConfirmation), platform::Icon::None,
                      this);
    return false;
}

void ServicePage::BtTempCertEnableClick() {
    if (Connected()) StaffCommands(m_session).SetCertification(true);
}

void ServicePage::BtTempCertDisableClick() {
    if (Connected()) StaffCommands(m_session).SetCertification(false);
}

}  // namespace deskmate::settings
