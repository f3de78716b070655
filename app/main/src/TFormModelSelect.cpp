/*
 * Lets the user pick the board model from three radio items, then sets up the settings window for
 * that model and identifies the session as it. The OK click turns the chosen index into three
 * things: which settings pages are visible, which page is active, and a model string for
 * IdentifyAs. It then shows the settings window and closes. Closing only hides the dialog so it
 * can be reused. When ShowByUser opened it and it closes while the settings window is hidden, it
 * emits LeftWithoutChoice.
 */
#include "main/TFormModelSelect.h"

#include <QCloseEvent>
#include <QPushButton>

#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "settings/RadioGroup.h"
#include "settings/TFormSettings.h"

namespace deskmate::main {

using settings::Config;
using settings::Text;

TFormModelSelect::TFormModelSelect(device::DeviceSession& session,
                                   settings::TFormSettings& settingsWindow, QWidget* parent)
    : QDialog(parent), m_commands(session), m_settings(settingsWindow) {
    const settings::AppConfig& c = Config();
    setObjectName(QStringLiteral("FormModelSelect"));
    setFixedSize(225, 186);
    setWindowTitle(Text(c.FormModelSelect));
    setFont(settings::ConfigFont());
    rgModelSelect = new settings::RadioGroup(QStringLiteral("rgModelSelect"), this);
    rgModelSelect->setGeometry(8, 8, 201, 105);
    rgModelSelect->SetItems({Text(c.LabelR30) + QStringLiteral(" R-30/R-35"),
                             Text(c.LabelT30) + QStringLiteral(" T-30"),
                             Text(c.LabelV8) + QStringLiteral(" V-8")});
    // Item 0 is preselected, so pressing OK without a change picks R-30/R-35.
    rgModelSelect->SetItemIndex(0);
    BtModelSelect = new QPushButton(Text(c.ButtonOK), this);
    BtModelSelect->setObjectName(QStringLiteral("BtModelSelect"));
    BtModelSelect->setGeometry(134, 120, 75, 25);
    connect(BtModelSelect, &QPushButton::clicked, this, &TFormModelSelect::BtModelSelectClick);
}

void TFormModelSelect::ShowByUser() {
    // Read and cleared by closeEvent; only a dialog opened this way can report leaving without a
    // choice.
    m_shownByUser = true;
    show();
    raise();
}

void TFormModelSelect::BtModelSelectClick() {
    const int item = rgModelSelect->ItemIndex();
    QWidget* active = nullptr;
    QByteArray model;
    switch (item) {
        case 0:
            m_settings.SetPageVisible(m_settings.TabHeaderEdit, true);
            m_settings.SetPageVisible(m_settings.TabCapSetting, false);
            active = m_settings.TabHeaderEdit;
            model = "R-30T";
            break;
        case 1:
            m_settings.SetPageVisible(m_settings.TabHeaderEdit, true);
            m_settings.SetPageVisible(m_settings.TabCapSetting, true);
            active = m_settings.TabCapSetting;
            model = "T-30T";
            break;
        case 2:
            m_settings.SetPageVisible(m_settings.TabHeaderEdit, false);
            m_settings.SetPageVisible(m_settings.TabCapSetting, false);
            active = m_settings.TabFirmUpdate;
            model = "V-8";
            break;
        // An index outside 0 to 2 changes no page, identifies nothing and leaves the dialog open.
        default:
            return;
    }
    m_commands.IdentifyAs(model);
    m_settings.SetActivePage(active);
    m_settings.show();
    // Cleared before close() so that closeEvent does not emit LeftWithoutChoice after a model was
    // chosen.
    m_shownByUser = false;
    close();
}

void TFormModelSelect::closeEvent(QCloseEvent* event) {
    // The event is refused, so the dialog is only hidden and keeps its state for the next showing.
    event->ignore();
    hide();
    if (m_shownByUser) {
        m_shownByUser = false;
        if (!m_settings.isVisible()) emit LeftWithoutChoice();
    }
}

}  // namespace deskmate::main
