#pragma once
// The settings window's security page: a six-character password and three functions to leave
// enabled or lock, sent to the board (Set, which waits for the board's echo of the encrypted
// block) or written to "board.paw" at the root of a removable volume (Save). After either the
// user may keep the block in the per-user store.
//
// The password leaves this page only inside the encrypted block: it is never logged, shown or
// written anywhere else. GUI thread.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "settings/LockCipher.h"
#include "settings/PasswordStore.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::settings {

// A volume the drive selector offers: what it shows and the folder the file goes into.
struct LockVolume {
    QString label;
    QString root;
};

class SecurityPage : public QWidget {
    Q_OBJECT
  public:
    SecurityPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                 QWidget* parent = nullptr);

    // The store of the kept block and the cipher key (the user's configuration folder by
    // default; tests give their own).
    void SetStorePath(const QString& path) { m_store = PasswordStore(path.toStdString()); }
    const PasswordStore& Store() const { return m_store; }
    // The volumes offered (mounted, removable, writable by the user by default).
    void SetVolumeSource(std::function<QList<LockVolume>()> source);
    // The drive list again (sticks come and go while the window is hidden).
    void RefreshVolumes();
    // The layout of the identified board: the V-8 has no reprint row.
    void SetReprintRowVisible(bool visible);

    void BtSecuritySetClick();
    void BtSecuritySaveClick();

    QLabel* LabelAnnounce1 = nullptr;
    QLabel* LabelAnnounce2 = nullptr;
    QLabel* LabelPassword = nullptr;
    QLineEdit* MaskEditPassword = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* LabelEnable = nullptr;
    QLabel* LabelDisable = nullptr;
    QLabel* LabelUSB = nullptr;
    QCheckBox* CheckBoxUSBEnable = nullptr;
    QCheckBox* CheckBoxUSBDisable = nullptr;
    QLabel* LabelPC = nullptr;
    QCheckBox* CheckBoxPCEnable = nullptr;
    QCheckBox* CheckBoxPCDisable = nullptr;
    QLabel* LabelReprint = nullptr;
    QCheckBox* CheckBoxReprintEnable = nullptr;
    QCheckBox* CheckBoxReprintDisable = nullptr;
    QPushButton* BtSecuritySet = nullptr;
    QPushButton* BtSecuritySave = nullptr;
    QLabel* LabelDrive = nullptr;
    QComboBox* ComboBoxDrive = nullptr;

  private:
    void PairUp(QCheckBox* enable, QCheckBox* disable);
    // The password's check, with its message; the field is emptied on a refusal.
    bool PasswordAccepted();
    // The block for the identified board, or nothing (no board, or an unusable key setting).
    std::optional<LockBlock> EncryptedBlock(LockDestination destination);
    std::optional<LockLayout> CurrentLockLayout() const;
    void AskAndStore(const LockBlock& block);
    void StorePasswordRecord(bool keep, const LockBlock& block);
    void Plain(const QString& text);

    device::DeviceSession& m_session;
    platform::Dialogs& m_dialogs;
    PasswordStore m_store;
    std::function<QList<LockVolume>()> m_volumes;
};

}  // namespace deskmate::settings
