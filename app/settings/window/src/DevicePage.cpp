/*
 * Binds the device page's radio groups, date and time pickers and buttons to the settings writer
 * and the session. The constructor files each DeviceSetting's radio group in m_groups, and any
 * click or picker change enables Set. ShowMirrors copies the session record's mirrored values into
 * the groups, and Values collects what the page shows. Apply and WriteChanges hand those values to
 * SettingsWriter through a SessionBoard, which reads and stores mirrors, sends with the settings
 * retry and pauses with events running.
 */
#include "settings/DevicePage.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <chrono>

#include "device/DeviceSession.h"
#include "settings/RadioGroup.h"
#include "settings/TFormSettings.h"

namespace deskmate::settings {

namespace {

// Set reaches the board through the session: settings retry, mirrors in its record, and a short
// pause with events running after each setting so that the board's replies are taken in.
class SessionBoard : public SettingsBoard {
  public:
    explicit SessionBoard(device::DeviceSession& session) : m_session(session) {}

    // Reads the current value held in the session record's mirror for the setting's command.
    int Mirror(DeviceSetting setting) const override {
        return m_session.View().Mirror(CommandOf(setting))->load();
    }
    void StoreMirror(DeviceSetting setting, int value) override {
        m_session.StoreMirror(CommandOf(setting), value);
    }
    protocol::BoardDateTime BoardTime() const override {
        const device::SessionRecord& r = m_session.View();
        return {r.year, r.month, r.day, r.hour, r.minute};
    }
    bool Send(std::span<const std::uint8_t> packet) override {
        return m_session.Send(packet, device::RetryKind::Settings);
    }
    void Pause() override { m_session.Waiter().Pumping(std::chrono::milliseconds(10)); }

  private:
    device::DeviceSession& m_session;
};

}  // namespace

DevicePage::DevicePage(TFormSettings& form, device::DeviceSession& session)
    : QObject(&form), m_form(form), m_session(session) {
    using S = DeviceSetting;
    // Index(setting) is the slot that GroupOf reads back in the loops below.
    auto put = [this](S setting, RadioGroup* group) { m_groups[Index(setting)] = group; };
    put(S::ColourMode, form.rgColor);
    put(S::Density, form.rgDensity);
    put(S::BindingMargin, form.rgMargin);
    put(S::PaperSize, form.rgPaperSize);
    put(S::TimeStamp, form.rgTimeStamp);
    put(S::PrintRatio, form.rgCompMode);
    put(S::DataRatio, form.rgDataComp);
    put(S::ImageFormat, form.rgFileType);
    put(S::StampFormat, form.rgTimeStampType);
    put(S::Installation, form.rgOrientation);
    put(S::Resolution, form.rgResolution);
    put(S::HeaderFooter, form.rgHeaderFooter);
    put(S::EraseCheck, form.rgCheckErase);
    put(S::ColourProhibited, form.rgNoColor);

    for (RadioGroup* group : m_groups)
        connect(group, &RadioGroup::Clicked, this, &DevicePage::EnableSet);
    // The session moves the pickers with their signals blocked: only the user's changes count.
    connect(form.DateTimePicker1, &QDateEdit::dateChanged, this, &DevicePage::EnableSet);
    connect(form.DateTimePicker2, &QTimeEdit::timeChanged, this, &DevicePage::EnableSet);
    connect(form.btSetting, &QPushButton::clicked, this, &DevicePage::Apply);
    connect(form.btInitValue, &QPushButton::clicked, this, &DevicePage::RestoreDefaults);
    connect(form.btGetNow, &QPushButton::clicked, this, &DevicePage::ReadCurrentTime);
}

// The R-35 shares the R-30 page layout; with no layout the result is None, and RestoreDefaults
// then does nothing.
PageLayout DevicePage::Layout() const {
    switch (m_form.CurrentLayout()) {
        case device::Model::V8:
            return PageLayout::V8;
        case device::Model::R30:
        case device::Model::R35:
            return PageLayout::R30;
        case device::Model::T30:
            return PageLayout::T30;
        case device::Model::None:
            break;
    }
    return PageLayout::None;
}

void DevicePage::EnableSet() {
    m_form.btSetting->setEnabled(true);
}

void DevicePage::ShowMirrors() {
    const PageLayout layout = Layout();
    // Only the R-30 and T-30 layouts decide whether the no-colour group shows, from the record's
    // colourCapable; on the V8 or with no layout its visibility is left as it was.
    if (layout != PageLayout::V8 && layout != PageLayout::None) {
        m_form.rgNoColor->setVisible(
            ShownIn(layout, DeviceSetting::ColourProhibited, m_session.View().colourCapable));
    }
    const device::SessionRecord& record = m_session.View();
    for (DeviceSetting setting : kEveryDeviceSetting) {
        GroupOf(setting)->SetItemIndex(record.Mirror(CommandOf(setting))->load());
    }
}

PageValues DevicePage::Values() const {
    PageValues values;
    for (DeviceSetting setting : kEveryDeviceSetting) {
        const RadioGroup* group = GroupOf(setting);
        // Shown on the page, whether or not the window itself is up (the settings retry).
        if (group->isVisibleTo(m_form.TabSetting))
            values.items[Index(setting)] = group->ItemIndex();
    }
    const QDate date = m_form.DateTimePicker1->date();
    const QTime time = m_form.DateTimePicker2->time();
    // Date and time go to the minute; the picker's seconds are not sent.
    values.picked = {date.year(), date.month(), date.day(), time.hour(), time.minute()};
    return values;
}

bool DevicePage::Apply() {
    // A user's Set ends any pending settings retry; WriteChanges, which the factory reset uses,
    // leaves the retry alone.
    m_session.StopSettingsRetry();
    SessionBoard board(m_session);
    if (!SettingsWriter::Apply(Values(), board)) return false;  // the window stays open
    m_form.btCloseClick();
    return true;
}

// The same write as Apply, without stopping the retry or closing the window.
bool DevicePage::WriteChanges() {
    SessionBoard board(m_session);
    return SettingsWriter::Apply(Values(), board);
}

void DevicePage::RestoreDefaults() {
    const PageLayout layout = Layout();
    if (layout == PageLayout::None) return;
    for (DeviceSetting setting : kEveryDeviceSetting) {
        if (const std::optional<int> value = DefaultOf(layout, setting)) {
            GroupOf(setting)->SetItemIndex(*value);
        }
    }
    // The defaults change only the page; they reach the board through a later Set or WriteChanges.
    EnableSet();
}

void DevicePage::ReadCurrentTime() {
    const QDateTime now = m_now();
    m_form.DateTimePicker1->setDate(now.date());
    m_form.DateTimePicker2->setTime(now.time());
    // Setting a date or time equal to the one shown emits no change signal, so Set is enabled here
    // explicitly.
    EnableSet();
}

}  // namespace deskmate::settings
