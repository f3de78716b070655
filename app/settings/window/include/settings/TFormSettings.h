#pragma once
// The settings window: a fixed-size dialog of tabbed pages with a Close button below. Created
// once at start (hidden), laid out per model at every identification, shown from the main panel
// or the tray. Its creation posts UM_START to the main window.
//
// This holds the window as a whole and the controls the device session and the main panel reach;
// the pages' own actions (Set, firmware update, header/footer transfer, security, service) are
// separate pieces that fill the slots declared here.

#include <QDialog>

#include "device/SessionRecord.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::settings {

class CapturePage;
class DevicePage;
class FirmwarePage;
class HeaderFooterPage;
class FactoryPage;
class QcPage;
class RadioGroup;
class SecurityPage;
class ServicePage;

// The big buttons of the main panel a layout shows.
struct PanelLayout {
    device::Model model = device::Model::None;
    bool scan = true;
    bool feed = false;
    bool settings = true;
    bool controlPanel = false;
    bool mark = false;
};

class TFormSettings : public QDialog {
    Q_OBJECT
  public:
    // `mainWindow` receives UM_START once the window exists; `dialogs` shows the pages'
    // messages and file dialogs. GUI thread.
    TFormSettings(device::DeviceSession& session, platform::Dialogs& dialogs, QObject* mainWindow,
                  QWidget* parent = nullptr);

    // --- layouts (run by the identification, each after ClearSettingItems)
    void ClearSettingItems();
    void LayoutV8();
    void LayoutR30();
    void LayoutT30();
    device::Model CurrentLayout() const { return m_layout; }
    // The identification's layout: the settings items cleared, then the layout for `model`.
    void ApplyModelLayout(device::Model model);

    // --- pages
    void SetPageVisible(QWidget* page, bool visible);
    bool PageVisible(QWidget* page) const;
    void SetActivePage(QWidget* page);
    QWidget* ActivePage() const;
    // The board left: step off the device page if it is shown, hide it, enable Close.
    void LeaveDevicePage();
    // Identification: the device page visible and active.
    void ShowDevicePage();
    // The board is in firmware-update mode: only the firmware page and the always-there pages.
    void ShowUpdateModePages();

    // --- the session's reports
    void SetBoardDateTime(int year, int month, int day, int hour, int minute);
    // One second on the time picker, carrying into the date at midnight.
    void AdvanceClock();
    void SetCertificationStatus(bool enabled);
    void SetBlockResult(int result) { m_blockResult = result; }
    int BlockResult() const { return m_blockResult; }
    void EnableCloseAndUpdate();
    // Close: the firmware and header/footer pages forget their files, bars and step text.
    void ClearTransferPages();
    // A write failed for good: the window can be closed again.
    void EnableClose();
    // The T-30's colour choice follows the prohibition value (0 allows colour).
    void FollowColourProhibition(int value);

    // The device and capture pages at work.
    DevicePage& Device() { return *m_devicePage; }
    CapturePage& Capture() { return *m_capturePage; }

    // Showing: every group takes its mirror, the versions their labels, Set is disabled; on the
    // T-30 layout the window is kept on top. Hiding: see btCloseClick.
    void setVisible(bool visible) override;

    // --- actions
    // Set: sends every changed setting; also run by the settings retry.
    void btSettingClick();
    // Close: empties the firmware and header/footer pages and hides the window.
    void btCloseClick();

    // Device page
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSetting = nullptr;
    QWidget* TabFirmUpdate = nullptr;
    QWidget* TabHeaderEdit = nullptr;
    QWidget* TabSecurity = nullptr;
    QWidget* TabCapSetting = nullptr;
    QWidget* TabService = nullptr;
    QWidget* TabFactory = nullptr;
    QWidget* TabQC = nullptr;

    QGroupBox* GrBxOutput = nullptr;
    QGroupBox* GrBxPrint = nullptr;
    QGroupBox* GrBxData = nullptr;
    QGroupBox* GrBxDateTime = nullptr;
    RadioGroup* rgColor = nullptr;
    RadioGroup* rgDensity = nullptr;
    RadioGroup* rgMargin = nullptr;
    RadioGroup* rgPaperSize = nullptr;
    RadioGroup* rgTimeStamp = nullptr;
    RadioGroup* rgCompMode = nullptr;
    RadioGroup* rgDataComp = nullptr;
    RadioGroup* rgFileType = nullptr;
    RadioGroup* rgTimeStampType = nullptr;
    RadioGroup* rgOrientation = nullptr;
    RadioGroup* rgResolution = nullptr;
    RadioGroup* rgHeaderFooter = nullptr;
    RadioGroup* rgCheckErase = nullptr;
    RadioGroup* rgNoColor = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QTimeEdit* DateTimePicker2 = nullptr;
    QPushButton* btSetting = nullptr;
    QPushButton* btInitValue = nullptr;
    QPushButton* btGetNow = nullptr;

    // The firmware and header/footer pages (the same widgets as TabFirmUpdate, TabHeaderEdit)
    FirmwarePage* firmwarePage = nullptr;
    HeaderFooterPage* headerFooterPage = nullptr;
    // The security page (the same widget as TabSecurity)
    SecurityPage* securityPage = nullptr;

    // Capture page
    QGroupBox* GroupMonitorSelecct = nullptr;
    QGroupBox* GroupPosColorSelect = nullptr;
    QComboBox* ComboDisplay = nullptr;
    QComboBox* ComboColor = nullptr;
    QPushButton* ButtonOK = nullptr;

    // The service, factory and QC pages (the same widgets as TabService, TabFactory, TabQC)
    ServicePage* servicePage = nullptr;
    FactoryPage* factoryPage = nullptr;
    QcPage* qcPage = nullptr;
    QLabel* LbTempStatus = nullptr;

    QPushButton* btClose = nullptr;

  signals:
    // A layout has chosen the main panel's buttons.
    void PanelLayoutChanged(const deskmate::settings::PanelLayout& layout);
    // Close hid the window.
    void Closed();
    // A firmware update or header/footer transfer started (true) or gave the window back: the
    // tray's exit item follows.
    void TransferRunning(bool running);
    // The window is about to show; `keepOnTop` on the T-30 layout, whose main window and marker
    // windows are kept on top with it.
    void AboutToShow(bool keepOnTop);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildDevicePage();
    void BuildFirmwarePage();
    void BuildHeaderFooterPage();
    void BuildCapturePage();
    void BuildModePages();
    void FillCommonItems();
    void ShowGroups(bool output, bool v8Only, bool data, bool r30Groups);
    void PlaceFileType(bool alone);
    // A firmware update or header/footer transfer holds the window (and the tray's exit).
    void TransferPageBusy(bool busy);

    void ShowPage(int index);

    device::DeviceSession& m_session;
    platform::Dialogs& m_dialogs;
    DevicePage* m_devicePage = nullptr;
    CapturePage* m_capturePage = nullptr;
    device::Model m_layout = device::Model::None;
    QList<QWidget*> m_pageOrder;
    QGroupBox* m_v8Column = nullptr;
    QGroupBox* m_fileTypeAloneSlot = nullptr;
    int m_blockResult = 0;
};

}  // namespace deskmate::settings
