#pragma once
// The main panel: a 210 x 82 borderless window near the top-right corner of the screen with the
// big buttons (scan, feed, control panel, mark, settings) and the small ones (help, minimise,
// close), the tray icon with its menu, and the device session it owns.
//
// Threads: GUI thread only. The session posts the application's messages (1024 to 1154) to this
// window; event() hands them to the session. What the session reports reaches this window
// through the connections made where the windows are created (SessionWiring).

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "device/BoardCommands.h"
#include "device/DeviceSession.h"
#include "main/UsbAccessProbe.h"
#include "main/WindowInterfaces.h"
#include "settings/CaptureHost.h"
#include "settings/TFormSettings.h"

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QToolButton;

namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::main {

class TFormModelSelect;
class TfrmMsg;

// Where the panel goes on a screen of `screen` size: 5 % in from the right edge and down from
// the top (truncated, as every conversion of this application).
QPoint PanelPosition(QSize screen, int panelWidth);
// "V" and the file version up to its second dot: "2.2.0.0" gives "V2.2".
QString VersionTitle(const QString& fileVersion);
// The session's texts from the configuration record.
device::SessionTexts SessionTextsFromConfig();
// The texts of the session's notices and the caption of their boxes, from the configuration.
device::NoticeTexts NoticeTextsFromConfig();

// The windows created after the main window, in the start-up order.
struct AppWindowSet {
    settings::TFormSettings* settings = nullptr;
    ControlPanel* r30Panel = nullptr;
    ControlPanel* r35Panel = nullptr;
    TFormModelSelect* modelSelect = nullptr;
    QWidget* fullScreen = nullptr;
    MarkerManager* markers = nullptr;
    TfrmMsg* frmMsg = nullptr;
    ImageWindow* image = nullptr;
    QWidget* pdfProgress = nullptr;
    DesignerWindow* designer = nullptr;
    QWidget* textDialog = nullptr;
};

class TFormMain : public QWidget, public settings::CaptureHost {
    Q_OBJECT
  public:
    inline static const QString kCaption = QStringLiteral("VANTOR Lumaslate SoftWare");
    static constexpr int kWidth = 210;
    static constexpr int kHeight = 82;
    static constexpr int kTitleRows = 23;

    TFormMain(client::TransportApi transport, platform::Dialogs& dialogs,
              QWidget* parent = nullptr);
    ~TFormMain() override;

    void SetWindows(const AppWindowSet& windows);
    device::DeviceSession& Session() { return *m_session; }
    // How the application ends for good (tray exit); the program quits its event loop.
    void SetExitHandler(std::function<void(int)> handler) { m_exit = std::move(handler); }
    // Whether the desktop offers a tray right now (QSystemTrayIcon's answer unless replaced).
    void SetTrayProbe(std::function<bool()> probe) { m_trayProbe = std::move(probe); }
    // How the no-board notice asks whether a board is listed that this user cannot open (libusb
    // unless replaced), and how long after the link opens it waits for a board.
    void SetUsbAccessProbe(std::function<UsbAccess()> probe) { m_usbProbe = std::move(probe); }
    void SetNoBoardWait(int milliseconds) { m_noBoardWait.setInterval(milliseconds); }
    // Without a tray, how a notice reaches the desktop's notification service (D-Bus unless
    // replaced); false sends it to the panel's own notice window instead.
    void SetDesktopNotifier(
        std::function<bool(const QString& summary, const QString& body)> notify) {
        m_desktopNotifier = std::move(notify);
    }
    // The link is open: a board that has not arrived when the wait ends gets the no-board notice.
    void WatchForBoard();
    // The last notice the tray (or, without a tray, the panel) gave about a missing board.
    QString LastNotice() const { return m_lastNotice; }
    // Without a tray and without a notification service: the non-modal window beside the panel
    // that shows the notice (null until one was needed).
    QMessageBox* PanelNotice() const { return m_panelNotice; }
    // The help page for `page` ("index.html", ...) in the texts' language; empty when none ships.
    static QString HelpPagePath(const QString& page);
    // The settings, designer or image window is on screen.
    bool AnyWorkWindowVisible() const;

    // --- buttons and menu items
    void SpBtColorScanClick();
    void SpBtFeedClick();
    void SpBtCtrlPanelClick();
    void SpBtSettingClick();
    void SpBtHelpClick();
    void SpBtMinimumClick();
    void SpBtCloseClick();
    void SpBtMarkClick();
    void PopList1Click();  // show
    void PopList2Click();  // exit
    void PopList3Click();  // settings
    void PopListScanAllPagesClick();
    void TrayIconClick();
    void PopupMenuOpening();

    // --- panel
    void PanelShowEvent();
    void MinimiseToTray();
    void RestoreTray();
    void ShowPanel();
    void MarkerToggle();
    void SetMarkerColourIndex(int index);
    int MarkerColourIndex() const override { return m_markerColourIndex; }
    bool MarkersShown() const { return m_markersShown; }
    void SetMarkerToggleAllowed(bool allowed) { m_markerToggleAllowed = allowed; }
    void SetTopmost(bool topmost);
    bool Topmost() const;
    bool ButtonsOn() const { return m_buttonsOn; }
    bool WithoutTray() const { return m_noTray; }
    // A changed screen: new size and colour depth; a shown panel is re-shown.
    void DisplayChanged(QSize screen, int colourDepth);
    // The desktop session is ending.
    void QueryEndSession();
    // The folder the image window saves to by default.
    QString DocumentsFolder() const { return m_documents; }
    // Replaces the scan sequence run by the scan button (its own part of the application).
    void SetScanSequence(std::function<void()> sequence) { m_scanSequence = std::move(sequence); }
    // The R-35's all-pages run behind the menu's "Scan all pages".
    void SetAllPagesScan(std::function<void()> run) { m_allPagesScan = std::move(run); }

    // --- the panel's and the tray's part of what the session reports
    // Makes the tray icon visible; false while the desktop offers no tray (yet).
    bool ShowTrayIcon();
    // No tray: the panel becomes an ordinary framed window that stays up.
    void UseWithoutTray();
    // The application ends for good.
    void CloseMainWindow();
    // The panel's buttons and the tray's exit item take clicks (or not).
    void PanelButtons(bool on);
    void SetDeviceLabel(const QString& label);
    // Identified: tray show item on, tray icon connected, tray restored, panel shown.
    void ShowPanelIdentified();
    // A second start asked for the panel: restore the tray icon, show the panel (when
    // `connected` or when there is no tray to reach it from).
    void ShowPanelRequested(bool connected);
    // Shows the panel when hidden (or minimised), hides it to the tray when shown: a click on
    // the tray icon.
    void TogglePanel();
    // --- the capture page's choices (kept here, not saved)
    std::vector<QString> RefreshMonitorNames() override;
    int MonitorIndex() const override { return m_monitorIndex; }
    void ApplyCaptureChoice(int monitorIndex, int markerColourIndex) override;
    // The projector monitor's rectangle; an index that names no monitor falls back to the first
    // (and the capture page shows it).
    QRect ProjectorMonitor();

    // Switches the T-30 markers off if they are on.
    void MarkersOff();
    // The scan glyph follows the colour mode (and colour prohibited).
    void ShowScanGlyph();
    // The board left: tray icon not connected, the exit item enabled.
    void BoardGone();
    // The board is lent to another program of this user: the panel says so until it is back.
    void ShowBoardLent();
    // Hides the panel to the tray unless a work window is on screen; the panel stops being
    // topmost either way.
    void HidePanelIfAlone();
    // Update mode: only the exit item; the tray restored so the settings window can come up.
    void ShowUpdateMode();
    // The exit item is enabled again (a service action or the firmware update ended).
    void EnableExitItem();
    // Once a second while the T-30 panel is up: keep it (and the markers) on top, and repaint
    // when something covers its corner.
    void PanelKeeperTick();

    // Controls
    QLabel* ImBackGround = nullptr;
    QToolButton* SpBtColorScan = nullptr;
    QToolButton* SpBtFeed = nullptr;
    QToolButton* SpBtCtrlPanel = nullptr;
    QToolButton* SpBtMark = nullptr;
    QToolButton* SpBtSetting = nullptr;
    QToolButton* SpBtHelp = nullptr;
    QToolButton* SpBtMinimum = nullptr;
    QToolButton* SpBtClose = nullptr;
    QLabel* ImLogo = nullptr;
    QLabel* ImMiniIcon = nullptr;
    QLabel* LabelVerTitle = nullptr;
    QLabel* LabelDevice = nullptr;
    QLabel* AttatchLamp = nullptr;
    QLabel* Image3 = nullptr;
    QSystemTrayIcon* TrayIconDeskmate = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PopList3 = nullptr;
    QAction* PopList1 = nullptr;
    QAction* PopList2 = nullptr;
    // R-35 only: every page in one run; in PopupMenu1 only while an R-35 is identified.
    QAction* PopListScanAllPages = nullptr;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void CreateControls();
    void ApplyPanelLayout(const settings::PanelLayout& layout);
    void NotConnectedMessage();
    void SendMarkers(bool show, const QColor& colour);
    // The panel's mini icon, label and the tray's icon and tooltip follow the connection.
    void ShowConnection(bool connected, const QString& label);
    void NoBoardNotice();
    void ShowPanelNotice(const QString& text);
    void BringPanelBack();
    bool RequireConnected();
    const device::SessionRecord& Rec() const { return m_session->View(); }

    platform::Dialogs& m_dialogs;
    std::unique_ptr<device::DeviceSession> m_session;
    std::unique_ptr<device::BoardCommands> m_commands;
    AppWindowSet m_windows;
    std::function<void(int)> m_exit;
    std::function<void()> m_scanSequence;
    std::function<void()> m_allPagesScan;
    std::function<bool()> m_trayProbe;
    std::function<UsbAccess()> m_usbProbe;
    std::function<bool(const QString&, const QString&)> m_desktopNotifier;
    QMessageBox* m_panelNotice = nullptr;
    bool m_noticeAwaitsTray = false;
    QTimer m_noBoardWait;
    QString m_lastNotice;
    QString m_documents;
    QSize m_screen;
    int m_colourDepth = 0;
    QColor m_background;
    bool m_buttonsOn = true;
    // Lent while the panel was hidden: the board's return does not bring the panel up.
    bool m_backFromLoanQuietly = false;
    bool m_noTray = false;
    // A tray took the icon: only then can a hidden panel be brought back.
    bool m_trayFound = false;
    // Set while a change of the top-most flag shows the panel again: that is no appearance of
    // the panel, and its show handler (markers, screen keeper, model check) must not run.
    bool m_flagReshow = false;
    bool m_markersOff = true;
    bool m_markersShown = false;
    bool m_markerToggleAllowed = true;
    QColor m_markerColour;
    int m_markerColourIndex = 0;
    int m_monitorIndex = 0;
};

}  // namespace deskmate::main
