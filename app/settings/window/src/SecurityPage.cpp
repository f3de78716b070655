/*
 * Builds the security tab. A password and three enable/disable switches (USB, PC, Reprint) are
 * encrypted into one lock block, which is either sent to the board (Set) or written as a password
 * file on a chosen removable volume (Save). Both paths first check the password and need a known
 * model layout. Both build the block in EncryptedBlock with a cipher keyed from m_store, and after
 * success ask whether m_store should keep the password. The volume list comes from m_volumes,
 * which scans mounted volumes unless SetVolumeSource replaces it. PairUp keeps the two boxes of
 * each switch opposite.
 */
#include "settings/SecurityPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <filesystem>

#include "device/DeviceSession.h"
#include "platform/ConfigFolder.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "settings/LockRecord.h"
#include "settings/PasswordFile.h"

namespace deskmate::settings {

namespace {

constexpr int kRowLabelPoints = 14;

// The store file is security.ini in the folder that platform::ConfigFolder derives from the
// generic config location.
QString DefaultStorePath() {
    const std::filesystem::path config = platform::ConfigFolder(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
    return QString::fromStdString((config / "security.ini").string());
}

// Where desktops mount memory sticks and cards.
bool IsRemovableMountPoint(const QString& root) {
    // Only the path prefix is checked, so anything mounted under these folders counts as
    // removable.
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"}) {
        if (root.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

// Keeps volumes that are valid, ready, not read-only, under a removable prefix and writable here.
// Example: display name STICK on root /media/u/STICK gives the label "STICK (/media/u/STICK)"; the
// root is the item's data.
QList<LockVolume> MountedRemovableVolumes() {
    QList<LockVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        if (!storage.isValid() || !storage.isReady() || storage.isReadOnly()) continue;
        if (!IsRemovableMountPoint(root) || !QFileInfo(root).isWritable()) continue;
        const QString name = storage.displayName();
        volumes.push_back({name == root ? root : name + QStringLiteral(" (") + root + u')', root});
    }
    return volumes;
}

}  // namespace

// m_store opens the default store path, and m_volumes starts as the live scan of mounted volumes.
SecurityPage::SecurityPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                           QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_dialogs(dialogs),
      m_store(DefaultStorePath().toStdString()),
      m_volumes(MountedRemovableVolumes) {
    const AppConfig& c = Config();
    setObjectName(QStringLiteral("TabSecurity"));
    auto* layout = new QVBoxLayout(this);

    LabelAnnounce1 = new QLabel(Text(c.LabelAnnounce1Caption), this);
    LabelAnnounce1->setObjectName(QStringLiteral("LabelAnnounce1"));
    LabelAnnounce2 = new QLabel(Text(c.LabelAnnounce2Caption), this);
    LabelAnnounce2->setObjectName(QStringLiteral("LabelAnnounce2"));
    for (QLabel* notice : {LabelAnnounce1, LabelAnnounce2}) {
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }

    auto* passwordRow = new QHBoxLayout;
    LabelPassword = new QLabel(Text(c.LabelPasswordCaption), this);
    LabelPassword->setObjectName(QStringLiteral("LabelPassword"));
    MaskEditPassword = new QLineEdit(this);
    MaskEditPassword->setObjectName(QStringLiteral("MaskEditPassword"));
    // The edit's width fits eight M characters plus a small margin, and its length is capped at
    // kPasswordLength.
    MaskEditPassword->setMaxLength(static_cast<int>(kPasswordLength));
    MaskEditPassword->setEchoMode(QLineEdit::Password);
    MaskEditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    MaskEditPassword->setFixedWidth(
        MaskEditPassword->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")) + 12);
    passwordRow->addWidget(LabelPassword);
    passwordRow->addWidget(MaskEditPassword);
    passwordRow->addStretch();
    layout->addLayout(passwordRow);

    GroupBox4 = new QGroupBox(this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* grid = new QGridLayout(GroupBox4);
    LabelEnable = new QLabel(Text(c.LabelEnableCaption), GroupBox4);
    LabelEnable->setObjectName(QStringLiteral("LabelEnable"));
    LabelDisable = new QLabel(Text(c.LabelDisableCaption), GroupBox4);
    LabelDisable->setObjectName(QStringLiteral("LabelDisable"));
    grid->addWidget(LabelEnable, 0, 1, Qt::AlignCenter);
    grid->addWidget(LabelDisable, 0, 2, Qt::AlignCenter);
    QFont rowFont = ConfigFont();
    rowFont.setPointSize(kRowLabelPoints);
    rowFont.setBold(true);
    // Builds one grid row: a bold label named "Label" plus the row name, and enable and disable
    // boxes named "CheckBox<name>Enable" and "CheckBox<name>Disable", paired up.
    auto row = [&](int index, const char* name, const std::string& text, QLabel*& label,
                   QCheckBox*& enable, QCheckBox*& disable) {
        label = new QLabel(Text(text), GroupBox4);
        label->setObjectName(QString::fromLatin1(name).prepend(QStringLiteral("Label")));
        label->setFont(rowFont);
        enable = new QCheckBox(GroupBox4);
        enable->setObjectName(QStringLiteral("CheckBox%1Enable").arg(QLatin1String(name)));
        disable = new QCheckBox(GroupBox4);
        disable->setObjectName(QStringLiteral("CheckBox%1Disable").arg(QLatin1String(name)));
        grid->addWidget(label, index, 0);
        grid->addWidget(enable, index, 1, Qt::AlignCenter);
        grid->addWidget(disable, index, 2, Qt::AlignCenter);
        PairUp(enable, disable);
    };
    row(1, "USB", c.LabelUSBCaption, LabelUSB, CheckBoxUSBEnable, CheckBoxUSBDisable);
    row(2, "PC", c.LabelPCCaption, LabelPC, CheckBoxPCEnable, CheckBoxPCDisable);
    row(3, "Reprint", c.LabelReprintCaption, LabelReprint, CheckBoxReprintEnable,
        CheckBoxReprintDisable);
    // The label column takes twice the width of each box column.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(GroupBox4);

    auto* buttons = new QHBoxLayout;
    BtSecuritySet = new QPushButton(Text(c.BtSecuritySetCaption), this);
    BtSecuritySet->setObjectName(QStringLiteral("BtSecuritySet"));
    BtSecuritySave = new QPushButton(Text(c.BtSecuritySaveCaption), this);
    BtSecuritySave->setObjectName(QStringLiteral("BtSecuritySave"));
    LabelDrive = new QLabel(Text(c.LabelDriveCaption), this);
    LabelDrive->setObjectName(QStringLiteral("LabelDrive"));
    ComboBoxDrive = new QComboBox(this);
    ComboBoxDrive->setObjectName(QStringLiteral("ComboBoxDrive"));
    ComboBoxDrive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxDrive->setMinimumContentsLength(16);
    buttons->addWidget(BtSecuritySet);
    buttons->addSpacing(12);
    buttons->addWidget(LabelDrive);
    buttons->addWidget(ComboBoxDrive, 1);
    buttons->addWidget(BtSecuritySave);
    layout->addLayout(buttons);
    layout->addStretch();

    // At start every function is enabled.
    for (QCheckBox* enable : {CheckBoxUSBEnable, CheckBoxPCEnable, CheckBoxReprintEnable}) {
        // Each enable box is paired, so checking it leaves its disable box unchecked.
        enable->setChecked(true);
    }
    connect(BtSecuritySet, &QPushButton::clicked, this, &SecurityPage::BtSecuritySetClick);
    connect(BtSecuritySave, &QPushButton::clicked, this, &SecurityPage::BtSecuritySaveClick);
    // Fills the volume combo once at start; the window refreshes it again on show and on tab
    // change.
    RefreshVolumes();
}

void SecurityPage::PairUp(QCheckBox* enable, QCheckBox* disable) {
    // Each pair is one switch: either box moves its partner the other way.
    auto follow = [](QCheckBox* partner) {
        return [partner](bool checked) {
            // Blocking the partner's signals keeps its own follow handler from sending the change
            // back, which would otherwise loop.
            const QSignalBlocker blocker(partner);
            partner->setChecked(!checked);
        };
    };
    connect(enable, &QCheckBox::toggled, disable, follow(disable));
    connect(disable, &QCheckBox::toggled, enable, follow(enable));
}

// The new source is used at once, and the combo is refilled from it.
void SecurityPage::SetVolumeSource(std::function<QList<LockVolume>()> source) {
    m_volumes = std::move(source);
    RefreshVolumes();
}

// The choice is remembered by root path, not by index, so it survives volumes being added or
// removed. If it is gone, the first entry is chosen.
void SecurityPage::RefreshVolumes() {
    const QString chosen = ComboBoxDrive->currentData().toString();
    ComboBoxDrive->clear();
    for (const LockVolume& volume : m_volumes()) ComboBoxDrive->addItem(volume.label, volume.root);
    const int again = ComboBoxDrive->findData(chosen);
    ComboBoxDrive->setCurrentIndex(again >= 0 ? again : 0);
}

// Only the V8 layout hides this row; the R30 and T30 layouts show it.
void SecurityPage::SetReprintRowVisible(bool visible) {
    LabelReprint->setVisible(visible);
    CheckBoxReprintEnable->setVisible(visible);
    CheckBoxReprintDisable->setVisible(visible);
}

// Shows a plain message titled with the application's name.
void SecurityPage::Plain(const QString& text) {
    m_dialogs.Message(text, QCoreApplication::applicationName(), platform::Icon::None, this);
}

// The password is checked as UTF-8 bytes. WrongLength shows the length message and any other
// failure the character message; the field is cleared on each failure.
bool SecurityPage::PasswordAccepted() {
    const AppConfig& c = Config();
    const QByteArray password = MaskEditPassword->text().toUtf8();
    const PasswordCheck check = CheckPassword(std::string_view(password.data(), password.size()));
    if (check == PasswordCheck::Ok) return true;
    Plain(Text(check == PasswordCheck::WrongLength ? c.MsgPasswordNumErrText
                                                   : c.MsgPasswordCharErrText));
    MaskEditPassword->clear();
    return false;
}

// R30 and R35 share one layout. Model None gives no layout, which both buttons treat as nothing to
// do.
std::optional<LockLayout> SecurityPage::CurrentLockLayout() const {
    switch (m_session.View().CurrentModel()) {
        case device::Model::V8:
            return LockLayout::V8;
        case device::Model::R30:
        case device::Model::R35:
            return LockLayout::R30;
        case device::Model::T30:
            return LockLayout::T30;
        case device::Model::None:
            break;
    }
    return std::nullopt;
}

// Returns nothing when there is no layout or when no cipher can be made from the store's key; in
// the key case the message names the store file.
std::optional<LockBlock> SecurityPage::EncryptedBlock(LockDestination destination) {
    const std::optional<LockLayout> layout = CurrentLockLayout();
    if (!layout) return std::nullopt;
    const std::unique_ptr<LockCipher> cipher = LockCipher::WithKey(m_store.CipherKey());
    if (!cipher) {
        Plain(QStringLiteral("The lock key setting in %1 is not usable: it must have 8 to 56 "
                             "characters.")
                  .arg(QString::fromStdString(m_store.Path().string())));
        return std::nullopt;
    }
    // The password goes into the record as Latin-1 bytes, while PasswordAccepted checked it as
    // UTF-8.
    const QByteArray password = MaskEditPassword->text().toLatin1();
    const LockPermissions permissions{CheckBoxUSBEnable->isChecked(), CheckBoxPCEnable->isChecked(),
                                      CheckBoxReprintEnable->isChecked()};
    // The third argument is true for every layout except V8.
    const LockRecord record = BuildLockRecord(std::string_view(password.data(), password.size()),
                                              permissions, *layout != LockLayout::V8, destination);
    return cipher->Encrypt(record);
}

// Does nothing without a layout. Any error text from the store is shown as it is.
void SecurityPage::StorePasswordRecord(bool keep, const LockBlock& block) {
    const std::optional<LockLayout> layout = CurrentLockLayout();
    if (!layout) return;
    const std::string error = m_store.StorePasswordRecord(*layout, keep, block);
    if (!error.empty()) Plain(QString::fromStdString(error));
}

// Answering Yes keeps the password in the store and in the field. Any other answer stores the
// record with keep false and clears the field.
void SecurityPage::AskAndStore(const LockBlock& block) {
    const AppConfig& c = Config();
    const platform::Answer answer =
        m_dialogs.Question(Text(c.MsgPasswordSaveText), Text(c.MsgPasswordSaveCaption),
                           platform::Buttons::YesNo, this);
    const bool keep = answer == platform::Answer::Yes;
    StorePasswordRecord(keep, block);
    if (!keep) MaskEditPassword->clear();
}

void SecurityPage::BtSecuritySetClick() {
    const AppConfig& c = Config();
    // The poll's queries would answer in the middle of the echo.
    m_session.StopPanelPoll();
    // Each early return starts the panel poll again, so a refused password never leaves the poll
    // stopped.
    if (!PasswordAccepted() || !CurrentLockLayout()) {
        m_session.StartPanelPoll();
        return;
    }
    const std::optional<LockBlock> block = EncryptedBlock(LockDestination::Board);
    if (!block) {
        m_session.StartPanelPoll();
        return;
    }
    using Result = device::DeviceSession::SecurityResult;
    // Only a Verified result saves and asks the user to finish on the board's panel. Any other
    // result shows the verify error and stores the record with keep false.
    if (m_session.SendSecurityBlock(*block) == Result::Verified) {
        AskAndStore(*block);
        // The user completes the lock on the board's own panel.
        m_dialogs.Message(Text(c.MsgOperateText), Text(c.MsgOperateCaption), platform::Icon::None,
                          this);
    } else {
        Plain(Text(c.MsgVerifyErr));
        StorePasswordRecord(false, *block);
    }
    // The poll is started again after every path that stopped it.
    m_session.StartPanelPoll();
}

// Nothing is sent to the board here, so the panel poll is left running.
void SecurityPage::BtSecuritySaveClick() {
    const AppConfig& c = Config();
    if (!PasswordAccepted() || !CurrentLockLayout()) return;
    const QString root = ComboBoxDrive->currentData().toString();
    // The root is empty when no removable volume is listed.
    if (root.isEmpty()) {
        Plain(QStringLiteral("File create fail."));
        return;
    }
    const std::optional<LockBlock> block = EncryptedBlock(LockDestination::File);
    if (!block) return;
    const std::filesystem::path path = PasswordFilePath(root.toStdString());
    std::error_code error;
    // symlink_status counts a link at the path as an existing file without following it. An error
    // reading the status counts as no file.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        const platform::Answer answer = m_dialogs.Question(Text(c.MsgPasswordOverwriteText),
                                                           Text(c.MsgPasswordOverwriteCaption),
                                                           platform::Buttons::OkCancel, this);
        // Cancel leaves the old file untouched, and the old file is only removed after Ok.
        if (answer != platform::Answer::Ok) return;
        RemovePasswordFile(path);
    }
    // Any result other than Written shows the same message as a missing drive, and nothing is
    // stored.
    if (WritePasswordFile(path, *block) != PasswordFileWrite::Written) {
        Plain(QStringLiteral("File create fail."));
        return;
    }
    AskAndStore(*block);
}

}  // namespace deskmate::settings
