#pragma once
// The device page at work: shows the board's settings from the session's mirrors, enables Set
// once the user touches a control, and runs Set, Restore defaults and Read the current time.
// The widgets belong to the settings window; what to send and when is SettingsWriter's.

#include <QDateTime>
#include <QObject>
#include <array>
#include <functional>

#include "settings/DeviceSettings.h"
#include "settings/SettingsWriter.h"

namespace deskmate::device {
class DeviceSession;
}

namespace deskmate::settings {

class RadioGroup;
class TFormSettings;

class DevicePage : public QObject {
    Q_OBJECT
  public:
    // Both must outlive the page. GUI thread.
    DevicePage(TFormSettings& form, device::DeviceSession& session);

    // The PC's clock for Read the current time (tests fix the instant).
    void SetTimeSource(std::function<QDateTime()> now) { m_now = std::move(now); }

    PageLayout Layout() const;
    RadioGroup* GroupOf(DeviceSetting setting) const { return m_groups[Index(setting)]; }

    // Every group takes its mirror (the colour prohibition shown only on a colour-capable board).
    void ShowMirrors();
    // What the page shows, as Set reads it.
    PageValues Values() const;

    // Set: true when everything went and the window closed.
    bool Apply();
    // Set's writing without closing the window (the factory reset's last step): true when
    // every changed setting was written.
    bool WriteChanges();
    void RestoreDefaults();
    void ReadCurrentTime();

  private:
    void EnableSet();

    TFormSettings& m_form;
    device::DeviceSession& m_session;
    std::array<RadioGroup*, kDeviceSettingCount> m_groups{};
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};

}  // namespace deskmate::settings
