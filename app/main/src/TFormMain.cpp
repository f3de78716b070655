/*
 * The program's main panel: a frameless window with scan, feed, control-panel, marker and settings
 * buttons, a tray icon with its menu, and the glue to the DeviceSession that drives the board. The
 * constructor builds the session and its BoardCommands, creates the controls and starts in the
 * no-board state. SetWindows then supplies the other windows, each of which may be null and is
 * checked before use. Events sent to the panel are offered to the session first. The session
 * reports back through methods such as ShowPanelIdentified, BoardGone and ShowBoardLent. m_noTray
 * turns close into exit and minimise into the task bar.
 */
#include "main/TFormMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <utility>

#include "device/AppEvent.h"
#include "main/DesktopGrab.h"
#include "main/Glyphs.h"
#include "main/TFormModelSelect.h"
#include "main/TfrmMsg.h"
#include "platform/DesktopNotification.h"
#include "platform/Dialogs.h"
#include "platform/EventLoopWaiter.h"
#include "projector/MarkerPlacement.h"
#include "protocol/Codes.h"
#include "settings/AppConfig.h"
#include "settings/CapturePage.h"
#include "settings/ConfigText.h"
#include "settings/RadioGroup.h"

namespace deskmate::main {

using device::Model;
using settings::Config;
using settings::Text;

namespace {

constexpr int kBigButton = 40;
constexpr int kCtrlPanelHeight = 44;
constexpr int kSmallButton = 16;
// On an R30-type R35 board, a scan click at this page number does nothing (see
// SpBtColorScanClick).
constexpr int kR35LastPage = 5;
// How long after the link opens a board may take to arrive before the no-board notice: a board
// already plugged in arrives within a second.
constexpr int kNoBoardWaitMs = 3000;

// Makes an auto-raised tool button of fixed size whose icon is 2 pixels smaller on each side. For
// example, a 40x40 button gets a 36x36 icon.
QToolButton* MakeButton(const char* name, QWidget* parent, QSize size) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFixedSize(size);
    button->setIconSize(size - QSize(4, 4));
    return button;
}

QLabel* MakeLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// Puts the panel 5% of the screen's width in from the right edge and 5% of its height down. For
// example, a 1920x1080 screen and a 210-wide panel give left = 1920 - int(210 + 96) = 1614 and top
// = int(54.0) = 54.
QPoint PanelPosition(QSize screen, int panelWidth) {
    const int left = screen.width() - static_cast<int>(panelWidth + 0.05 * screen.width());
    const int top = static_cast<int>(0.05 * screen.height());
    return {left, top};
}

QString VersionTitle(const QString& fileVersion) {
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    return QLatin1Char('V') + QStringList(parts.mid(0, 2)).join(QLatin1Char('.'));
}

// Builds the model labels and service-mode flag the session is created with. Any nonzero
// ServiceMode counts as on.
device::SessionTexts SessionTextsFromConfig() {
    const settings::AppConfig& c = Config();
    device::SessionTexts texts;
    texts.labels = {Text(c.LabelV8), Text(c.LabelR30), Text(c.LabelT30)};
    texts.serviceMode = c.ServiceMode != 0;
    return texts;
}

device::NoticeTexts NoticeTextsFromConfig() {
    const settings::AppConfig& c = Config();
    device::NoticeTexts texts;
    texts.caption = Text(c.MsgConfirmation);
    texts.usbOpenError = Text(c.MsgUsbOpenErr);
    texts.detachError = Text(c.MsgDetatchErr);
    texts.writeError = Text(c.MsgWriteErr);
    texts.commandError = Text(c.MsgCmdErr);
    texts.modeError = Text(c.MsgModeErr);
    return texts;
}

// Each outside action (exit, tray check, USB probe, desktop notification) is held in a member
// callable set here. The rest of the panel reaches them only through these members.
TFormMain::TFormMain(client::TransportApi transport, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_dialogs(dialogs),
      m_exit([](int code) { QCoreApplication::exit(code); }),
      m_trayProbe([] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      m_usbProbe([] { return ProbeUsbAccess(protocol::kVendorId, protocol::kProductId); }),
      m_desktopNotifier([](const QString& summary, const QString& body) {
          return platform::ShowDesktopNotification(QCoreApplication::applicationName(), summary,
                                                   body);
      }) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(kCaption);
    setFixedSize(kWidth, kHeight);
    // The session must exist before m_commands, which is built on it next, and before
    // CreateControls, whose handlers use m_session without checking it.
    m_session = std::make_unique<device::DeviceSession>(transport, SessionTextsFromConfig(), this,
                                                        platform::EventLoopWaiter(), this);
    // The session's notices are boxes of this window, shown before the session goes on.
    connect(&m_session->Notices(), &device::NoticeSignals::Notice, this,
            [this, texts = NoticeTextsFromConfig()](device::SessionNotice notice) {
                // The texts were captured when this connection was made, so a notice keeps the
                // configuration's wording from construction time.
                m_dialogs.Message(texts.Text(notice), texts.caption);
            });
    m_commands = std::make_unique<device::BoardCommands>(*m_session);
    CreateControls();
    LabelVerTitle->setText(VersionTitle(QCoreApplication::applicationVersion()));

    // Without a primary screen, m_screen and m_colourDepth keep their initial values and no
    // geometry change is followed.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_screen = screen->geometry().size();
        m_colourDepth = screen->depth();
        // Only the screen that was primary at construction is watched. Its new size and depth go
        // to DisplayChanged.
        connect(screen, &QScreen::geometryChanged, this, [this, screen](const QRect& rect) {
            DisplayChanged(rect.size(), screen->depth());
        });
    }

    // Creation event.
    const settings::AppConfig& c = Config();
    setFont(settings::ConfigFont());
    LabelDevice->setFont(settings::ConfigFont());
    SpBtFeed->setToolTip(Text(c.SpBtFeedHint));
    SpBtSetting->setToolTip(Text(c.SpBtSetting));
    SpBtHelp->setToolTip(Text(c.SpBtHelpHint));
    SpBtMinimum->setToolTip(Text(c.SpBtMinimumHint));
    SpBtClose->setToolTip(Text(c.SpBtCloseHint));
    SpBtCtrlPanel->setToolTip(Text(c.SpBtCtrlPanelHint));
    SpBtMark->setToolTip(Text(c.HintMark));
    PopList1->setText(Text(c.PopList1Caption));
    PopList2->setText(Text(c.PopList2Caption));
    PopList3->setText(Text(c.PopList3Caption));
    PopListScanAllPages->setText(Text(c.SubMenuScanAllPages));
    // This is the folder given to the image window as its file path on each show of the panel.
    m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    move(PanelPosition(m_screen, kWidth));
    // The background's top-left pixel is the colour that PanelKeeperTick compares the screen under
    // the panel's corner against.
    m_background = ImBackGround->pixmap().toImage().pixelColor(0, 0);

    // When the session manager asks for data to be saved, as it does before logout, the board
    // session is ended.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { QueryEndSession(); });

    // Single-shot timer: WatchForBoard starts it, and 3000 ms later NoBoardNotice runs.
    // NoBoardNotice does nothing if a board has connected in the meantime.
    m_noBoardWait.setSingleShot(true);
    m_noBoardWait.setInterval(kNoBoardWaitMs);
    connect(&m_noBoardWait, &QTimer::timeout, this, &TFormMain::NoBoardNotice);
    // The panel starts in the not-connected look until the session reports a board.
    ShowConnection(false, Text(c.MsgNoBoard));
}

// The session is moved into a local, so m_session is already null while the session is destroyed.
// event() checks m_session first, so the event sent during destruction goes to QWidget::event.
TFormMain::~TFormMain() {
    // The session is a child of this window: going, it tells this window so through an event,
    // which must not reach the session being destroyed.
    const std::unique_ptr<device::DeviceSession> session = std::move(m_session);
}

// Builds every child widget at fixed pixel positions. The background label is created first, so
// the widgets made after it stack above it.
void TFormMain::CreateControls() {
    ImBackGround = MakeLabel("ImBackGround", this);
    ImBackGround->setGeometry(0, 0, kWidth, kHeight);
    ImBackGround->setPixmap(BackgroundPicture(kWidth, kHeight));

    SpBtColorScan = MakeButton("SpBtColorScan", this, {kBigButton, kBigButton});
    SpBtFeed = MakeButton("SpBtFeed", this, {kBigButton, kBigButton});
    SpBtCtrlPanel = MakeButton("SpBtCtrlPanel", this, {kBigButton, kCtrlPanelHeight});
    SpBtMark = MakeButton("SpBtMark", this, {kBigButton, kBigButton});
    SpBtSetting = MakeButton("SpBtSetting", this, {kBigButton, kBigButton});
    SpBtHelp = MakeButton("SpBtHelp", this, {kSmallButton, kSmallButton});
    SpBtMinimum = MakeButton("SpBtMinimum", this, {kSmallButton, kSmallButton});
    SpBtClose = MakeButton("SpBtClose", this, {kSmallButton, kSmallButton});
    SpBtColorScan->setIcon(ScanGlyph(1));
    SpBtFeed->setIcon(FeedGlyph(0));
    SpBtCtrlPanel->setIcon(ControlPanelGlyph());
    SpBtMark->setIcon(MarkGlyph(0));
    SpBtSetting->setIcon(SettingsGlyph());
    SpBtHelp->setIcon(HelpGlyph());
    SpBtMinimum->setIcon(MinimiseGlyph());
    SpBtClose->setIcon(CloseGlyph());
    SpBtHelp->move(157, 3);
    SpBtMinimum->move(175, 3);
    SpBtClose->move(193, 3);

    ImMiniIcon = MakeLabel("ImMiniIcon", this);
    // The mini icon starts in its not-connected form; ShowConnection swaps it.
    ImMiniIcon->setPixmap(MiniIconPicture(16, false));
    ImMiniIcon->setGeometry(3, 4, 16, 16);
    ImLogo = MakeLabel("ImLogo", this);
    ImLogo->setPixmap(LogoPicture(14));
    ImLogo->setGeometry(22, 5, 56, 14);
    LabelVerTitle = MakeLabel("LabelVerTitle", this);
    LabelVerTitle->move(123, 5);
    LabelDevice = MakeLabel("LabelDevice", this);
    LabelDevice->setGeometry(5, 67, 150, 14);
    AttatchLamp = MakeLabel("AttatchLamp", this);
    AttatchLamp->setGeometry(0, 0, 5, 5);
    AttatchLamp->hide();
    // Stays hidden. PanelKeeperTick puts the pixel it grabs into it.
    Image3 = MakeLabel("Image3", this);
    Image3->hide();

    // Default layout until a model is known.
    SpBtColorScan->move(15, 21);
    SpBtFeed->move(85, 23);
    SpBtSetting->move(155, 23);
    // The control-panel button shares the feed button's spot. ApplyPanelLayout's visibility flags
    // decide which of the two shows.
    SpBtCtrlPanel->move(85, 23);
    SpBtCtrlPanel->hide();
    SpBtMark->hide();

    // The title widgets pass their mouse presses to eventFilter, which lets the frameless panel be
    // dragged.
    for (QWidget* title : {static_cast<QWidget*>(LabelVerTitle), static_cast<QWidget*>(LabelDevice),
                           static_cast<QWidget*>(ImMiniIcon), static_cast<QWidget*>(ImLogo),
                           static_cast<QWidget*>(ImBackGround)}) {
        title->installEventFilter(this);
    }

    // The board buttons act only while m_buttonsOn is set, which PanelButtons controls. Help and
    // minimise, connected below, always work.
    connect(SpBtColorScan, &QToolButton::clicked, this, [this] {
        if (m_buttonsOn) SpBtColorScanClick();
    });
    connect(SpBtFeed, &QToolButton::clicked, this, [this] {
        if (m_buttonsOn) SpBtFeedClick();
    });
    connect(SpBtCtrlPanel, &QToolButton::clicked, this, [this] {
        if (m_buttonsOn) SpBtCtrlPanelClick();
    });
    connect(SpBtSetting, &QToolButton::clicked, this, [this] {
        if (m_buttonsOn) SpBtSettingClick();
    });
    connect(SpBtClose, &QToolButton::clicked, this, [this] {
        if (m_buttonsOn) SpBtCloseClick();
    });
    connect(SpBtMark, &QToolButton::clicked, this, [this] {
        if (m_buttonsOn) SpBtMarkClick();
    });
    connect(SpBtHelp, &QToolButton::clicked, this, &TFormMain::SpBtHelpClick);
    connect(SpBtMinimum, &QToolButton::clicked, this, &TFormMain::SpBtMinimumClick);

    // The menu order is PopList3, PopList1, a separator, then PopList2. PopupMenuOpening may
    // insert the all-pages item between PopList1 and the separator.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopList3 = PopupMenu1->addAction(QString());
    PopList3->setObjectName(QStringLiteral("PopList3"));
    PopList1 = PopupMenu1->addAction(QString());
    PopList1->setObjectName(QStringLiteral("PopList1"));
    PopupMenu1->addSeparator();
    PopList2 = PopupMenu1->addAction(QString());
    PopList2->setObjectName(QStringLiteral("PopList2"));
    // Joins the menu (after Show) only while an R-35 is identified: the other boards keep the
    // menu as it always was.
    PopListScanAllPages = new QAction(this);
    PopListScanAllPages->setObjectName(QStringLiteral("PopListScanAllPages"));
    connect(PopList1, &QAction::triggered, this, &TFormMain::PopList1Click);
    connect(PopList2, &QAction::triggered, this, &TFormMain::PopList2Click);
    connect(PopList3, &QAction::triggered, this, &TFormMain::PopList3Click);
    connect(PopListScanAllPages, &QAction::triggered, this, [this] {
        if (m_buttonsOn) PopListScanAllPagesClick();
    });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFormMain::PopupMenuOpening);

    // Made in its not-connected glyph but not shown here. ShowTrayIcon shows it once the tray
    // probe succeeds.
    TrayIconDeskmate = new QSystemTrayIcon(TrayGlyph(0), this);
    TrayIconDeskmate->setObjectName(QStringLiteral("TrayIconDeskmate"));
    TrayIconDeskmate->setToolTip(QStringLiteral("DESKMATE"));
    TrayIconDeskmate->setContextMenu(PopupMenu1);
    connect(TrayIconDeskmate, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Single and double clicks toggle the panel. The context-menu reason is left to
                // the menu set above.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    TrayIconClick();
            });
}

// Stores the other windows, any of which may be null. Signals are connected only for the settings
// window, and only when it is present.
void TFormMain::SetWindows(const AppWindowSet& windows) {
    m_windows = windows;
    if (m_windows.settings) {
        connect(m_windows.settings, &settings::TFormSettings::PanelLayoutChanged, this,
                &TFormMain::ApplyPanelLayout);
        connect(m_windows.settings, &settings::TFormSettings::Closed, this, [this] {
            // On Model::T30 the settings window loses its stay-on-top flag when it closes.
            if (m_windows.settings->CurrentLayout() == Model::T30)
                m_windows.settings->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            // If the panel is hidden and no other work window is open, the panel goes back to its
            // tray or task-bar state.
            if (!isVisible() && !AnyWorkWindowVisible()) MinimiseToTray();
        });
        // On the T-30 the panel and the markers stay on top with the settings window.
        connect(m_windows.settings, &settings::TFormSettings::AboutToShow, this,
                [this](bool keepOnTop) {
                    if (!keepOnTop) return;
                    SetTopmost(true);
                    if (m_windows.markers) m_windows.markers->RaiseMarkers();
                });
        m_windows.settings->Capture().SetHost(this);
    }
}

// ---------------------------------------------------------------- events

bool TFormMain::event(QEvent* event) {
    // An event the session handles does not reach QWidget. The null check matters during
    // destruction, when m_session has already been moved out.
    if (m_session && m_session->Dispatch(event)) return true;
    return QWidget::event(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses anywhere on the title widgets count. On the background only the top kTitleRows
        // pixels count, in widget coordinates, so the rest of the panel does not drag.
        const bool titleArea = watched != ImBackGround || mouse->position().y() < kTitleRows;
        if (mouse->button() == Qt::LeftButton && titleArea && windowHandle()) {
            // The press is consumed once the window manager has been asked to move the window.
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // SetTopmost shows the window again after changing its flags. m_flagReshow keeps that re-show
    // from running PanelShowEvent a second time.
    if (!m_flagReshow) PanelShowEvent();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A close goes through only once Rec().closing is set. Every other close is refused here.
    if (Rec().closing) {
        event->accept();
        return;
    }
    event->ignore();
    // Without a tray nothing could bring a hidden panel back: closing it ends the program.
    if (m_noTray) {
        // PopList2Click may ask about an unsaved image and return without exiting, which leaves
        // the panel up.
        PopList2Click();
        return;
    }
    // Closing any other way only hides the panel.
    hide();
    MinimiseToTray();
}

void TFormMain::changeEvent(QEvent* event) {
    // A minimise from the window manager goes to the tray like the minimise button.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_noTray) {
        // Queued, so the minimise handling runs after this state-change event has been processed
        // rather than inside it.
        QMetaObject::invokeMethod(
            this, [this] { SpBtMinimumClick(); }, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

void TFormMain::contextMenuEvent(QContextMenuEvent* event) {
    // The tray's menu on the panel too: the only menu there is on a desktop without a tray.
    PopupMenu1->popup(event->globalPos());
    event->accept();
}

// ---------------------------------------------------------------- panel

void TFormMain::ShowScanGlyph() {
    const settings::AppConfig& c = Config();
    // Any nonzero colourMode shows the colour glyph and hint; zero shows the mono ones.
    const bool colour = Rec().colourMode != 0;
    SpBtColorScan->setToolTip(Text(colour ? c.SpBtColorScanHint : c.SpBtMonoScanHint));
    SpBtColorScan->setIcon(ScanGlyph(colour ? 1 : 0));
}

// Runs on each real show of the panel, and again after the control-panel and settings dialogs
// return. It refreshes the glyphs, restarts the session clock, and on Model::T30 also refreshes
// monitors, turns the markers on and keeps the panel on top.
void TFormMain::PanelShowEvent() {
    ShowScanGlyph();
    // Only installation value 1 picks feed glyph 1; every other value picks glyph 0.
    SpBtFeed->setIcon(FeedGlyph(Rec().installation == 1 ? 1 : 0));
    if (m_windows.image) m_windows.image->SetFilePath(m_documents);
    m_session->StartClock();
    const Model model = Rec().CurrentModel();
    if (model == Model::T30) {
        if (m_windows.image) m_windows.image->RefreshMonitors();
        SpBtMark->setIcon(MarkGlyph(m_markerColourIndex));
        // The markers are switched on only when they are not shown, so a repeated show does not
        // toggle them off.
        if (!m_markersShown) MarkerToggle();
        SetTopmost(true);
        m_session->StartScreenKeeper();
    } else {
        raise();
        activateWindow();
    }
    // The colour controls follow the prohibition value whenever the panel appears.
    if (model == Model::R30 || model == Model::R35 || model == Model::T30) {
        m_session->FollowColourProhibition();
    }
}

// Visibility comes from the layout's flags and positions from its model. Model::None moves
// nothing, so the previous positions stay. On Model::T30 the four buttons sit 54 pixels apart, at
// 4, 58, 112 and 166.
void TFormMain::ApplyPanelLayout(const settings::PanelLayout& layout) {
    SpBtColorScan->setVisible(layout.scan);
    SpBtFeed->setVisible(layout.feed);
    SpBtSetting->setVisible(layout.settings);
    SpBtCtrlPanel->setVisible(layout.controlPanel);
    SpBtMark->setVisible(layout.mark);
    switch (layout.model) {
        case Model::V8:
            SpBtColorScan->move(15, 23);
            SpBtFeed->move(85, 23);
            SpBtSetting->move(155, 21);
            break;
        case Model::R30:
        case Model::R35:
            SpBtColorScan->move(15, 23);
            SpBtCtrlPanel->move(85, 23);
            SpBtSetting->move(155, 23);
            break;
        case Model::T30:
            SpBtColorScan->move(4, 23);
            SpBtMark->move(58, 23);
            SpBtFeed->move(112, 23);
            SpBtSetting->move(166, 23);
            break;
        case Model::None:
            break;
    }
}

// An already visible panel gets no new showEvent, so PanelShowEvent is called directly. A hidden
// panel runs it through show().
void TFormMain::ShowPanel() {
    if (isVisible()) {
        PanelShowEvent();
    } else {
        show();
    }
}

void TFormMain::MinimiseToTray() {
    // The panel poll and the screen keeper stop whenever the panel leaves the screen.
    m_session->StopPanelPoll();
    m_session->StopScreenKeeper();
    // While the start is still looking for a tray there is no icon to bring a hidden panel back
    // by: a shown panel goes to the task bar, as it does where there is no tray at all.
    if (m_noTray || (!m_trayFound && isVisible())) {
        showMinimized();
    } else {
        hide();
    }
}

void TFormMain::RestoreTray() {
    // The icon is shown again only when a tray is in use. A minimised panel is restored to its
    // normal state.
    if (!m_noTray && TrayIconDeskmate) TrayIconDeskmate->show();
    if (isMinimized()) showNormal();
}

bool TFormMain::Topmost() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TFormMain::SetTopmost(bool topmost) {
    // The flag changes only when it differs, because setWindowFlag hides the window.
    if (Topmost() != topmost) {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        // Changing the flags hides a window; only bring back one that was shown.
        m_flagReshow = true;
        if (visible) QWidget::setVisible(true);
        m_flagReshow = false;
    }
    // The window is raised on every request for on-top, even when the flag was already set.
    if (topmost) raise();
}

void TFormMain::SetMarkerColourIndex(int index) {
    m_markerColourIndex = index;
    SpBtMark->setIcon(MarkGlyph(index));
}

// Does nothing while m_markerToggleAllowed is false. Turning on takes the colour for
// m_markerColourIndex and counts the markers as shown only if that colour is valid. Turning off
// sends show false with the colour last used. Either way the panel is then kept on top.
void TFormMain::MarkerToggle() {
    if (!m_markerToggleAllowed) return;
    QColor colour;
    if (m_markersOff) {
        colour = MarkerColour(m_markerColourIndex);
        m_markersShown = colour.isValid();
        m_markerColour = colour;
        m_markersOff = false;
    } else {
        m_markersShown = false;
        m_markersOff = true;
        colour = m_markerColour;
    }
    SendMarkers(m_markersShown, colour);
    SetTopmost(true);
}

// Uses the image window's monitor list and refreshes it when it is empty. ValidProjectorMonitor
// checks the stored index against the count. With no image window, or no monitors, the result is
// an empty rect.
QRect TFormMain::ProjectorMonitor() {
    if (!m_windows.image) return {};
    std::vector<MonitorEntry> monitors = m_windows.image->Monitors();
    if (monitors.empty()) monitors = m_windows.image->RefreshMonitors();
    const int count = static_cast<int>(monitors.size());
    const int index = projector::ValidProjectorMonitor(m_monitorIndex, count);
    if (index != m_monitorIndex) {
        // The monitor chosen is gone: the first one stands in and the capture page says so.
        m_monitorIndex = index;
        if (m_windows.settings) m_windows.settings->Capture().ShowChoices();
    }
    return count > 0 ? monitors[std::size_t(index)].rect : QRect();
}

void TFormMain::SendMarkers(bool show, const QColor& colour) {
    // The markers are placed on the projector monitor's rect, which may be empty.
    if (m_windows.markers) m_windows.markers->ShowMarkers(show, colour, ProjectorMonitor());
}

// Refreshes the image window's list and returns only the device names, in list order, so a name's
// position matches the monitor index that ApplyCaptureChoice receives.
std::vector<QString> TFormMain::RefreshMonitorNames() {
    std::vector<QString> names;
    if (!m_windows.image) return names;
    for (const MonitorEntry& monitor : m_windows.image->RefreshMonitors()) {
        names.push_back(monitor.deviceName);
    }
    return names;
}

// Both choices are stored even without a board. MarkersOff acts only when markers are shown, so if
// they were off, the toggle that follows turns them on in the new colour.
void TFormMain::ApplyCaptureChoice(int monitorIndex, int markerColourIndex) {
    m_monitorIndex = monitorIndex;
    SetMarkerColourIndex(markerColourIndex);
    if (!m_session->Connected()) return;
    // Off and on again: the markers come back in the new colour.
    MarkersOff();
    MarkerToggle();
}

void TFormMain::MarkersOff() {
    if (m_markersShown) MarkerToggle();
}

// When the board is not connected or the panel is hidden, only the stored size and depth change;
// the panel is not moved.
void TFormMain::DisplayChanged(QSize screen, int colourDepth) {
    m_screen = screen;
    m_colourDepth = colourDepth;
    if (m_session->Connected() && isVisible()) {
        // Off and, through the show event, on again: the markers take the new screen.
        hide();
        if (Rec().isT30) MarkerToggle();
        show();
    }
}

void TFormMain::QueryEndSession() {
    // Reached from the session manager's commit-data request, so the board session ends before the
    // user session does.
    m_session->EndForGood();
}

// Only the settings, designer and image windows count here. PanelKeeperTick checks the message
// window separately.
bool TFormMain::AnyWorkWindowVisible() const {
    const bool settingsShown = m_windows.settings && m_windows.settings->isVisible();
    const bool designerShown = m_windows.designer && m_windows.designer->Widget()->isVisible();
    const bool imageShown = m_windows.image && m_windows.image->Widget()->isVisible();
    return settingsShown || designerShown || imageShown;
}

// ---------------------------------------------------------------- buttons

void TFormMain::NotConnectedMessage() {
    const settings::AppConfig& c = Config();
    m_dialogs.Message(Text(c.MsgNotUsbConnect), Text(c.MsgConfirmation), platform::Icon::None,
                      this);
}

// Shows the not-connected box and returns false, so each board action using it returns early.
bool TFormMain::RequireConnected() {
    if (m_session->Connected()) return true;
    NotConnectedMessage();
    return false;
}

// On Model::T30 the scan options go to the image window, and a CaptureBands query must succeed
// before anything else happens. The scan itself is whatever m_scanSequence holds; when it is empty
// the click does nothing.
void TFormMain::SpBtColorScanClick() {
    if (!RequireConnected()) return;
    const Model model = Rec().CurrentModel();
    if (model == Model::T30) {
        if (m_windows.image) {
            m_windows.image->SetScanOptions(Rec().resolution, Rec().headerFooterPrinting != 0);
        }
        if (!m_session->Query(protocol::ToByte(protocol::Code::CaptureBands),
                              device::RetryKind::None))
            return;
    }
    if (model == Model::R35 && Rec().currentPage == kR35LastPage) return;
    if (m_scanSequence) m_scanSequence();
}

void TFormMain::SpBtFeedClick() {
    if (!RequireConnected()) return;
    m_commands->Feed();
}

// A busy command is stopped before the modal control panel opens. Boards other than R30 and R35
// get no panel, but PanelShowEvent still runs afterwards.
void TFormMain::SpBtCtrlPanelClick() {
    if (!RequireConnected()) return;
    m_commands->StopIfBusy();
    const Model model = Rec().CurrentModel();
    ControlPanel* panel = model == Model::R30   ? m_windows.r30Panel
                          : model == Model::R35 ? m_windows.r35Panel
                                                : nullptr;
    if (panel) panel->ShowModal();
    PanelShowEvent();
}

// A click while the settings window is open closes it. Otherwise the session refreshes the
// settings and pending events are processed before the modal exec. The panel's show logic runs
// again when exec returns.
void TFormMain::SpBtSettingClick() {
    settings::TFormSettings* settingsWindow = m_windows.settings;
    if (!settingsWindow) return;
    if (settingsWindow->isVisible()) {
        settingsWindow->btCloseClick();
        return;
    }
    m_session->SettingsRefresh();
    m_session->Waiter().Pump();
    settingsWindow->exec();
    PanelShowEvent();
}

// Looks under ../share/deskmate/help beside the executable, trying the configured language first
// and then ENG and JPN. For example, with HelpLanguage ENG, ENG/index.html is tried before
// JPN/index.html. The result is the canonical path of the first file found, or empty when there is
// none.
QString TFormMain::HelpPagePath(const QString& page) {
    const QDir help(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/../share/deskmate/help"));
    // The texts' language first; the other one rather than nothing.
    QStringList languages{Text(Config().HelpLanguage)};
    for (const QString& other : {QStringLiteral("ENG"), QStringLiteral("JPN")}) {
        if (!languages.contains(other)) languages << other;
    }
    for (const QString& language : languages) {
        const QFileInfo file(help.filePath(language + QLatin1Char('/') + page));
        if (file.isFile()) return file.canonicalFilePath();
    }
    return {};
}

void TFormMain::SpBtHelpClick() {
    const QString index = HelpPagePath(QStringLiteral("index.html"));
    // With no help file found, the click does nothing.
    if (index.isEmpty()) return;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(index))) return;
    // No browser took the page (none installed, or no desktop to ask): say where the help is,
    // rather than leave the button looking dead.
    const bool japanese = Text(Config().HelpLanguage) == QStringLiteral("JPN");
    // Only a HelpLanguage of JPN picks the first text; any other language gets the English one.
    const QString text = japanese ? QStringLiteral(
                                        "ヘルプを表示するブラウザを開けませんでした。ヘルプは次の"
                                        "ファイルです:\n%1")
                                  : QStringLiteral(
                                        "No web browser could be opened to show the help. The help "
                                        "is this file:\n%1");
    m_dialogs.Message(text.arg(index), QCoreApplication::applicationName(),
                      platform::Icon::Information, this);
}

void TFormMain::SpBtMinimumClick() {
    MinimiseToTray();
}

// Closes the image window, asking first when it holds an unsaved image, and the designer, whose
// CloseQuery may refuse. It then turns the markers off and sends the panel to the tray. A No
// answer, or a refusal, stops everything, and the markers stay as they were.
void TFormMain::SpBtCloseClick() {
    // Without a tray the close button is the exit (its tooltip says so): a hidden panel could
    // not be brought back.
    if (m_noTray) {
        PopList2Click();
        return;
    }
    const settings::AppConfig& c = Config();
    if (ImageWindow* image = m_windows.image) {
        if (image->Widget()->isVisible() && image->HasUnsavedImage()) {
            if (m_dialogs.Question(Text(c.MsgFileNotSaveApp), Text(c.MsgConfirmation),
                                   platform::Buttons::YesNo, this) != platform::Answer::Yes) {
                return;
            }
            image->SkipSaveQuestion();
        }
        image->Widget()->close();
    }
    if (DesignerWindow* designer = m_windows.designer) {
        if (designer->Widget()->isVisible() && !designer->CloseQuery()) return;
        designer->Widget()->close();
    }
    // Sent directly with show false rather than through MarkerToggle, so the markers go off even
    // while m_markerToggleAllowed is false.
    SendMarkers(false, m_markerColour);
    m_markersShown = false;
    m_markersOff = true;
    hide();
    MinimiseToTray();
}

void TFormMain::SpBtMarkClick() {
    MarkerToggle();
}

void TFormMain::TrayIconClick() {
    TogglePanel();
}

// A panel that is on screen and not minimised goes to the tray. Otherwise the panel poll (only
// when connected and not on V8) and the screen keeper restart before the panel comes back.
void TFormMain::TogglePanel() {
    if (isVisible() && !isMinimized()) {
        SpBtMinimumClick();
    } else {
        if (m_session->Connected() && !Rec().isV8) m_session->StartPanelPoll();
        m_session->StartScreenKeeper();
        BringPanelBack();
    }
}

void TFormMain::BringPanelBack() {
    // The tray icon and normal window state come first, then pending events are processed, then
    // the panel is shown and focused.
    RestoreTray();
    m_session->Waiter().Pump();
    ShowPanel();
    raise();
    activateWindow();
}

// Refreshes the menu each time it opens. Show needs a connection, Settings is disabled while its
// window is open, and the all-pages item is present only for an R35, enabled only when connected
// with the buttons on.
void TFormMain::PopupMenuOpening() {
    PopList1->setEnabled(m_session->Connected());
    PopList3->setEnabled(!m_windows.settings || !m_windows.settings->isVisible());
    const bool pages = Rec().isR35;
    if (pages && !PopupMenu1->actions().contains(PopListScanAllPages)) {
        // Inserting before the item that follows PopList1 (the separator) places the new item
        // right after Show. contains() keeps it from being added twice.
        const int afterShow = PopupMenu1->actions().indexOf(PopList1) + 1;
        PopupMenu1->insertAction(PopupMenu1->actions().value(afterShow), PopListScanAllPages);
    } else if (!pages) {
        PopupMenu1->removeAction(PopListScanAllPages);
    }
    PopListScanAllPages->setEnabled(m_session->Connected() && m_buttonsOn);
}

void TFormMain::PopList1Click() {
    // Unlike TogglePanel, this starts the poll without checking the connection. PopupMenuOpening
    // enables this item only while connected.
    if (!Rec().isV8) m_session->StartPanelPoll();
    m_session->StartScreenKeeper();
    RestoreTray();
    m_session->Waiter().Pump();
    ShowPanel();
}

// With a board, the panel is shown if hidden, the settings refreshed, the markers turned off on a
// T30, and then the settings window opened. Without a board, the model selection window opens
// instead.
void TFormMain::PopList3Click() {
    if (m_session->Connected()) {
        if (!isVisible()) {
            RestoreTray();
            ShowPanel();
        }
        m_session->SettingsRefresh();
        if (Rec().isT30) MarkersOff();
        RestoreTray();
        SpBtSettingClick();
    } else {
        RestoreTray();
        if (m_windows.modelSelect) m_windows.modelSelect->ShowByUser();
    }
}

void TFormMain::PopListScanAllPagesClick() {
    if (!RequireConnected()) return;
    if (m_allPagesScan) m_allPagesScan();
}

// The exit path that asks about an unsaved image; a No answer keeps the program running. Otherwise
// the session ends for good and m_exit(0) is called, which by default leaves Qt's event loop.
void TFormMain::PopList2Click() {
    const settings::AppConfig& c = Config();
    if (ImageWindow* image = m_windows.image) {
        if (image->Widget()->isVisible() && image->HasUnsavedImage() &&
            m_dialogs.Question(Text(c.MsgFileNotSaveApp), Text(c.MsgConfirmation),
                               platform::Buttons::YesNo, this) != platform::Answer::Yes) {
            return;
        }
    }
    m_session->EndForGood();
    m_exit(0);
}

// ---------------------------------------------------------------- what the session reports

bool TFormMain::ShowTrayIcon() {
    // When the probe finds no tray, returns false and changes nothing. Otherwise it shows the icon
    // and gives any no-board notice that was held back waiting for it.
    if (!m_trayProbe()) return false;
    m_trayFound = true;
    TrayIconDeskmate->show();
    if (m_noticeAwaitsTray) NoBoardNotice();
    return true;
}

void TFormMain::UseWithoutTray() {
    // The panel keeps its own title band (a window manager's frame would add a second one); its
    // close button becomes the exit and a right click opens the menu the tray would have.
    m_noTray = true;
    // The board may have been identified while the tray was still being tried, and the icon
    // restored then: with no tray to hold it, it goes.
    TrayIconDeskmate->hide();
    show();
    // A no-board notice held back while the tray was being tried is given now, through a desktop
    // notification or the panel's own box.
    if (m_noticeAwaitsTray) NoBoardNotice();
}

void TFormMain::CloseMainWindow() {
    // closeEvent refuses this close unless Rec().closing is set, so m_exit(0) follows whatever the
    // close did.
    close();
    m_exit(0);
}

void TFormMain::PanelButtons(bool on) {
    // m_buttonsOn gates the board buttons and the all-pages item, and the exit item follows it
    // too.
    m_buttonsOn = on;
    PopList2->setEnabled(on);
}

void TFormMain::SetDeviceLabel(const QString& label) {
    // Keeps the current connection state and changes only the label.
    ShowConnection(m_session->Connected(), label);
}

// Sets the label, mini icon, tray glyph and tooltip together. For example, connected with label
// R-30, the tooltip is the fixed first line followed by MsgBoardConnected with %1 replaced by
// R-30.
void TFormMain::ShowConnection(bool connected, const QString& label) {
    const settings::AppConfig& c = Config();
    LabelDevice->setText(label);
    ImMiniIcon->setPixmap(MiniIconPicture(16, connected));
    TrayIconDeskmate->setIcon(TrayGlyph(connected ? 1 : 0));
    TrayIconDeskmate->setToolTip(
        QStringLiteral("DESKMATE\n") +
        (connected ? Text(c.MsgBoardConnected).arg(label) : Text(c.MsgNoBoard)));
}

void TFormMain::WatchForBoard() {
    // Starting the timer again before it fires pushes the notice 3000 ms further out.
    m_noBoardWait.start();
}

void TFormMain::NoBoardNotice() {
    if (m_session->Connected() || Rec().closing) return;
    // The start may still be waiting for a tray (it tries for five seconds): a balloon of an icon
    // that is not up would be lost, so the notice waits for the answer.
    m_noticeAwaitsTray = !m_noTray && !TrayIconDeskmate->isVisible();
    if (m_noticeAwaitsTray) return;
    const settings::AppConfig& c = Config();
    // The USB probe decides which notice is given. A board that is present but cannot be opened
    // gets a warning box; any other result gets the no-board notice.
    const UsbAccess access = m_usbProbe();
    if (access.state == UsbAccess::State::CannotOpen) {
        // The board is there but this user may not open it: the one thing the user must act
        // on, so it is said once in a message rather than in a passing notification.
        m_lastNotice = Text(c.MsgUsbNoAccess);
        m_dialogs.Message(m_lastNotice, Text(c.MsgConfirmation), platform::Icon::Warning, this);
        return;
    }
    m_lastNotice = Text(c.MsgNoBoardFound);
    if (m_noTray) {
        // Without a tray, the notice also stays as the device label's tooltip.
        LabelDevice->setToolTip(m_lastNotice);
        // No tray to hang a balloon on: the desktop's notifications, else a window of our own.
        if (!m_desktopNotifier ||
            !m_desktopNotifier(QCoreApplication::applicationName(), m_lastNotice)) {
            ShowPanelNotice(m_lastNotice);
        }
    } else {
        TrayIconDeskmate->showMessage(QCoreApplication::applicationName(), m_lastNotice,
                                      QSystemTrayIcon::Information);
    }
}

// One box is made on first use and then reused, so repeated notices replace its text rather than
// stacking windows. Being a child of the panel, it goes when the panel goes.
void TFormMain::ShowPanelNotice(const QString& text) {
    if (m_panelNotice == nullptr) {
        m_panelNotice =
            new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
                            QString(), QMessageBox::Ok, this);
        m_panelNotice->setObjectName(QStringLiteral("PanelNotice"));
        // It informs; the panel and its menu stay usable while it is up.
        m_panelNotice->setWindowModality(Qt::NonModal);
    }
    m_panelNotice->setText(text);
    m_panelNotice->show();
    m_panelNotice->raise();
}

void TFormMain::ShowPanelIdentified() {
    // The board the notice asked for has come.
    if (m_panelNotice != nullptr) m_panelNotice->hide();
    PopList1->setEnabled(true);
    ShowConnection(true, LabelDevice->text());
    // After a board comes back from a loan made while the panel was hidden, the panel stays
    // hidden. std::exchange clears the flag in every case, so it covers one identification only.
    if (std::exchange(m_backFromLoanQuietly, false) && !isVisible()) return;
    RestoreTray();
    m_session->Waiter().Pump();
    ShowPanel();
}

void TFormMain::ShowPanelRequested(bool connected) {
    // With a tray and no board, only the tray icon is restored; the panel stays as it was.
    if (connected || m_noTray) {
        BringPanelBack();
    } else {
        RestoreTray();
    }
}

void TFormMain::BoardGone() {
    ShowConnection(false, Text(Config().MsgNoBoard));
    // The exit item is enabled again in case PanelButtons(false) had turned it off.
    PopList2->setEnabled(true);
}

void TFormMain::ShowBoardLent() {
    // Records whether the panel was hidden when the board was lent, for ShowPanelIdentified.
    m_backFromLoanQuietly = !isVisible();
    const QString lent = Text(Config().MsgBoardLent);
    ShowConnection(false, lent);
    // Replaces the no-board wording that ShowConnection(false, ...) put in the tooltip with the
    // lent text alone.
    TrayIconDeskmate->setToolTip(QStringLiteral("DESKMATE\n") + lent);
}

void TFormMain::HidePanelIfAlone() {
    // Without a tray the panel stays: it is the only way back into the program.
    if (!AnyWorkWindowVisible() && !m_noTray) {
        hide();
        MinimiseToTray();
    }
    // The stay-on-top flag is dropped even when the panel stays on screen.
    SetTopmost(false);
}

void TFormMain::ShowUpdateMode() {
    // In update mode Show is disabled, exit is enabled, and the tray icon is restored.
    PopList1->setEnabled(false);
    PopList2->setEnabled(true);
    RestoreTray();
    m_session->Waiter().Pump();
}

void TFormMain::EnableExitItem() {
    PopList2->setEnabled(true);
}

// When neither the panel nor any other window of the program is in front, the markers and the
// panel are raised on top. Then, if the panel's top-left corner lies on a known monitor, one pixel
// there is grabbed and compared with m_background. A different colour means something covers the
// panel, so it is repainted.
void TFormMain::PanelKeeperTick() {
    const bool foreground = QApplication::activeWindow() == this;
    const bool others =
        AnyWorkWindowVisible() || (m_windows.frmMsg && m_windows.frmMsg->isVisible());
    if (!foreground && !others) {
        if (m_windows.markers) m_windows.markers->RaiseMarkers();
        SetTopmost(true);
    }
    if (!m_windows.image) return;
    const QPoint corner = pos();
    for (const MonitorEntry& monitor : m_windows.image->Monitors()) {
        // Left and top inclusive, right and bottom exclusive.
        if (corner.x() < monitor.rect.left() || corner.y() < monitor.rect.top() ||
            corner.x() >= monitor.rect.left() + monitor.rect.width() ||
            corner.y() >= monitor.rect.top() + monitor.rect.height()) {
            continue;
        }
        const QPixmap grab = GrabDesktop(QRect(corner, QSize(1, 1)));
        // The grabbed pixel is also put into the hidden Image3.
        Image3->setPixmap(grab);
        // Something covers the panel's corner: paint it again.
        if (!grab.isNull() && grab.toImage().pixelColor(0, 0) != m_background) update();
        // Only the first monitor that holds the corner is checked. A corner on no monitor grabs
        // nothing.
        return;
    }
}

}  // namespace deskmate::main
