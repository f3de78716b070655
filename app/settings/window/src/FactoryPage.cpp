/*
 * Builds the staff factory page and runs its two board commands: setting the shipping destination
 * and a factory reset. Both first check for an attached board and report their outcome in a
 * message box or in the reset label. The reset stops the board if it is busy and stops the panel
 * poll, then writes the reset through StaffCommands with its progress shown on the bar. It then
 * restores the device page's defaults and writes them to the board, emitting Busy around the whole
 * run.
 */
#include "settings/FactoryPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "device/DeviceSession.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "settings/DevicePage.h"
#include "settings/RadioGroup.h"
#include "settings/StaffCommands.h"

namespace deskmate::settings {

namespace {

using namespace std::chrono_literals;

const QString kCaption = QStringLiteral("DESKMATE");
const QStringList kDestinations = {QStringLiteral("Overseas"), QStringLiteral("Japan")};
const QString kR30U = QStringLiteral("R-30U");

}  // namespace

FactoryPage::FactoryPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                         DevicePage& devicePage, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs), m_devicePage(devicePage) {
    setObjectName(QStringLiteral("TabFactory"));
    auto* layout = new QVBoxLayout(this);

    auto* shipping = new QHBoxLayout;
    rgShippingdestination = new RadioGroup(QStringLiteral("rgShippingdestination"), this);
    rgShippingdestination->setTitle(QStringLiteral("Shipping destination"));
    rgShippingdestination->SetItems(kDestinations);
    btShipDestSet = new QPushButton(QStringLiteral("SET"), this);
    btShipDestSet->setObjectName(QStringLiteral("btShipDestSet"));
    shipping->addWidget(rgShippingdestination, 1);
    shipping->addWidget(btShipDestSet, 0, Qt::AlignBottom);
    layout->addLayout(shipping);

    GbFactoryReset = new QGroupBox(QStringLiteral("Factory Reset"), this);
    GbFactoryReset->setObjectName(QStringLiteral("GbFactoryReset"));
    auto* reset = new QGridLayout(GbFactoryReset);
    LbFactoryReset = new QLabel(GbFactoryReset);
    LbFactoryReset->setObjectName(QStringLiteral("LbFactoryReset"));
    ProgressBar3 = new QProgressBar(GbFactoryReset);
    ProgressBar3->setObjectName(QStringLiteral("ProgressBar3"));
    ProgressBar3->setRange(0, 100);
    BtFactoryReset = new QPushButton(QStringLiteral("SET"), GbFactoryReset);
    BtFactoryReset->setObjectName(QStringLiteral("BtFactoryReset"));
    reset->addWidget(LbFactoryReset, 0, 0, 1, 2);
    reset->addWidget(ProgressBar3, 1, 0);
    reset->addWidget(BtFactoryReset, 1, 1);
    reset->setColumnStretch(0, 1);
    layout->addWidget(GbFactoryReset);
    layout->addStretch();
    ResetFactoryLabel();

    connect(btShipDestSet, &QPushButton::clicked, this, &FactoryPage::btShipDestSetClick);
    connect(BtFactoryReset, &QPushButton::clicked, this, &FactoryPage::BtFactoryResetClick);
}

void FactoryPage::UpdateShippingItems() {
    // The list has three items only when the board offers the R-30U; it is rebuilt only when that
    // differs, so an unchanged list keeps its chosen index.
    const bool offered = OffersR30U(m_session.View());
    const int chosen = rgShippingdestination->ItemIndex();
    if (offered != (rgShippingdestination->ItemCount() == 3)) {
        rgShippingdestination->SetItems(offered ? kDestinations + QStringList{kR30U}
                                                : kDestinations);
    }
    // A board without the R-30U starts from no choice; adding the item keeps what was chosen.
    rgShippingdestination->SetItemIndex(offered ? chosen : -1);
}

void FactoryPage::ResetFactoryLabel() {
    ShowResetState(QStringLiteral("Ready"), false);
    ProgressBar3->setValue(0);
}

void FactoryPage::ShowResetState(const QString& text, bool error) {
    LbFactoryReset->setText(text);
    // The style is set each time, so a later black state clears an earlier red error.
    LbFactoryReset->setStyleSheet(error ? QStringLiteral("color: red;")
                                        : QStringLiteral("color: black;"));
}

void FactoryPage::Box(const QString& text) {
    m_dialogs.Message(text, kCaption, platform::Icon::None, this);
}

// Returns false with a message box when no board is attached; each action then stops at once.
bool FactoryPage::Connected() {
    if (m_session.Connected()) return true;
    const AppConfig& c = Config();
    m_dialogs.Message(Text(c.MsgNotUsbConnect), Text(c.MsgConfirmation), platform::Icon::None,
                      this);
    return false;
}

void FactoryPage::btShipDestSetClick() {
    if (!Connected()) return;
    const int chosen = rgShippingdestination->ItemIndex();
    if (chosen < 0) {
        Box(QStringLiteral("Not Selected"));
        return;
    }
    // Item 2 exists only when UpdateShippingItems offered the R-30U; choosing Overseas (0) or
    // Japan (1) passes false.
    const bool confirmed = StaffCommands(m_session).SetShippingDestination(chosen == 2);
    // Emitted whether or not the board confirmed the destination.
    emit ColourCapabilityChanged();
    Box(confirmed ? QStringLiteral("Complete!") : QStringLiteral("Failed. Try Again."));
}

void FactoryPage::BtFactoryResetClick() {
    if (!Connected()) return;
    StaffCommands commands(m_session);
    const device::SessionRecord& record = m_session.View();
    ShowResetState(QStringLiteral("Running (Please Don't touch key panel)"), false);
    ProgressBar3->setValue(0);
    commands.StopIfBusy();

    // The panel poll stays off for the reset. It is restarted on Failed, or after a successful
    // write on a board that is not a V8; on NotWritten it stays off.
    m_session.StopPanelPoll();
    BtFactoryReset->setEnabled(false);
    emit Busy(true);
    // release gives back the Set button and Busy on each way out: the two early returns and the
    // end.
    auto release = [this] {
        BtFactoryReset->setEnabled(true);
        emit Busy(false);
    };
    // Progress values from ResetBoard go straight onto the bar.
    switch (commands.ResetBoard([this](int value) { ProgressBar3->setValue(value); })) {
        case StaffCommands::ResetBlock::NotWritten:
            release();
            return;
        case StaffCommands::ResetBlock::Failed:
            ShowResetState(QStringLiteral("[Error] Try again."), true);
            m_session.StartPanelPoll();
            release();
            return;
        case StaffCommands::ResetBlock::Done:
            break;
    }

    // The groups take the layout's defaults, then, after a 50 ms pause with events running,
    // WriteChanges sends them without closing the window.
    m_devicePage.RestoreDefaults();
    m_session.Waiter().Pumping(50ms);
    const bool ok = m_devicePage.WriteChanges();

    ShowResetState(ok ? QStringLiteral("Complete") : QStringLiteral("[Error] Try again."), !ok);
    // The bar ends at 100 even when writing the defaults failed.
    ProgressBar3->setValue(100);
    m_session.Waiter().Polling(100ms);
    release();
    if (ok && !record.isV8) m_session.StartPanelPoll();
}

}  // namespace deskmate::settings
