#pragma once
// The QC page (shown with QCMode): the V-8's inspection run of eight slots, the confirmation of
// the shipping setting, the factory defaults and the white reference, and the scan test of the
// other boards. Fixed English texts. GUI thread.

#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::settings {

class QcPage : public QWidget {
    Q_OBJECT
  public:
    QcPage(device::DeviceSession& session, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // The window is shown: the confirmation emptied, the groups of the identified model.
    void ResetQcPage();
    // The eight selections, as QC.ini keeps them.
    std::array<std::int32_t, 8> TestPlan() const;
    // The main panel's colour scan, for the scan test.
    void SetColourScan(std::function<void()> scan) { m_colourScan = std::move(scan); }

    void btTestExecuteClick();
    void btConfirmExecuteClick();
    void BtnTestScanClick();

    QGroupBox* GBInspection = nullptr;
    std::array<QComboBox*, 8> ComboBoxTest{};
    QPushButton* btTestExecute = nullptr;
    QGroupBox* GBConfirm = nullptr;
    QLineEdit* EditShipping = nullptr;
    QLineEdit* EditSettings = nullptr;
    QLabel* LabelReference = nullptr;
    QLineEdit* EditReference = nullptr;
    QPlainTextEdit* MemoConfirm = nullptr;
    QPushButton* btConfirmExecute = nullptr;
    QProgressBar* ProgressBar4 = nullptr;
    QGroupBox* GroupBoxTestScan = nullptr;
    QPushButton* BtnTestScan = nullptr;

  signals:
    // The device page's colour choice during the inspection.
    void ColourChosen(int colour);
    // The scan test hides the window before it scans and closes it afterwards.
    void HideWindow();
    void CloseWindow();

  private:
    enum class Shade { Face, Ok, Ng };
    static void Paint(QLineEdit* edit, Shade shade, const QString& text);
    static void PaintSlot(QComboBox* slot, const char* colour);

    device::DeviceSession& m_session;
    platform::Dialogs& m_dialogs;
    std::function<void()> m_colourScan;
};

}  // namespace deskmate::settings
