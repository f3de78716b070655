/*
 * Fills the capture page's display and marker-colour lists and hands the user's choice to the
 * capture host. Fill rebuilds both combo boxes from the configuration texts, then ShowChoices
 * selects the host's current monitor and colour. OK runs Accept, which passes the chosen indices
 * to the host and closes the window through the settings window's Close. With no host set, the
 * colour list is still filled, but the display list stays empty and nothing is applied.
 */
#include "settings/CapturePage.h"

#include <QComboBox>
#include <QPushButton>

#include "settings/AppConfig.h"
#include "settings/CaptureHost.h"
#include "settings/ConfigText.h"
#include "settings/MonitorNames.h"
#include "settings/TFormSettings.h"

namespace deskmate::settings {

CapturePage::CapturePage(TFormSettings& form) : QObject(&form), m_form(form) {
    connect(form.ButtonOK, &QPushButton::clicked, this, &CapturePage::Accept);
}

void CapturePage::Fill() {
    const AppConfig& c = Config();
    m_form.ComboColor->clear();
    for (const std::string* text :
         {&c.ComboColor1, &c.ComboColor2, &c.ComboColor3, &c.ComboColor4, &c.ComboColor5}) {
        m_form.ComboColor->addItem(Text(*text));
    }
    m_form.ComboDisplay->clear();
    if (!m_host) return;
    std::vector<std::string> names;
    for (const QString& name : m_host->RefreshMonitorNames()) names.push_back(name.toStdString());
    const std::string* displays[] = {&c.ComboDisplay1, &c.ComboDisplay2, &c.ComboDisplay3,
                                     &c.ComboDisplay4, &c.ComboDisplay5};
    // DisplayNumbersOf gives numbers counted from 1, so display number 2 takes ComboDisplay2's
    // text from displays[1].
    for (const int number : DisplayNumbersOf(names)) {
        m_form.ComboDisplay->addItem(Text(*displays[number - 1]));
    }
    ShowChoices();
}

void CapturePage::ShowChoices() {
    if (!m_host) return;
    m_form.ComboDisplay->setCurrentIndex(m_host->MonitorIndex());
    m_form.ComboColor->setCurrentIndex(m_host->MarkerColourIndex());
}

void CapturePage::Accept() {
    if (m_host) {
        // An empty list (no monitor named as a display) keeps the choice the main window has.
        const int monitor = m_form.ComboDisplay->currentIndex();
        const int colour = m_form.ComboColor->currentIndex();
        m_host->ApplyCaptureChoice(monitor >= 0 ? monitor : m_host->MonitorIndex(),
                                   colour >= 0 ? colour : m_host->MarkerColourIndex());
    }
    m_form.btCloseClick();
}

}  // namespace deskmate::settings
