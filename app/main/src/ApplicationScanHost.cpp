/*
 * Adapts the application's windows, device session and sheet source to the calls a
 * scan::ScanSequence makes while it runs one scan. RunScan builds a sequence over this object and
 * runs it, and the sequence calls back into these methods to pause and resume the session's
 * timers, ask questions, capture the projector's monitor, reopen the link, acquire through the
 * sheet source and show the result. The sheet taken in PrepareDisplay is kept in m_sheet.
 * SetupWindow and FindMarkers read it, and ShowSheet hands it to the image window and then empties
 * it, so a sheet is only available between PrepareDisplay and ShowSheet.
 */
#include "main/ApplicationScanHost.h"

#include <QApplication>
#include <QProgressBar>
#include <algorithm>

#include "device/AppEvent.h"
#include "imagewin/TfrmImg.h"
#include "imaging/Rgb24.h"
#include "main/TFormMain.h"
#include "main/TfrmMsg.h"
#include "main/WindowInterfaces.h"
#include "platform/Dialogs.h"
#include "projector/Dmposition.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::main {

using settings::Config;
using settings::Text;

namespace {

// The data sources are told apart by the text their names contain (case-sensitive).
const QString kV8Source = QStringLiteral("VANTOR V-8 Series");
// Acquire picks one of these two names from the session's V-8 flag.
const QString kR30Source = QStringLiteral("VANTOR R-30 Series");

// The board announces itself again once the link is back; about a second is plenty.
constexpr std::chrono::milliseconds kReconnectWait{100 * 10};

}  // namespace

ApplicationScanHost::ApplicationScanHost(TFormMain& main, imagewin::TfrmImg& image,
                                         ImageWindow& imageHost, TfrmMsg& frmMsg,
                                         QWidget* fullScreen, platform::Dialogs& dialogs,
                                         SheetSource& source)
    : m_main(main),
      m_image(image),
      m_imageHost(imageHost),
      m_frmMsg(frmMsg),
      m_fullScreen(fullScreen),
      m_dialogs(dialogs),
      m_source(source) {}

// A new sequence is built on every call with the session's current isT30 flag, so a change of
// board between scans is picked up.
void ApplicationScanHost::RunScan() {
    scan::ScanSequence(*this, m_main.Session().View().isT30).Run();
}

// Both session timers stop together here, but they restart separately, so each can be resumed at
// its own step.
void ApplicationScanHost::StopTimers() {
    m_main.Session().StopScreenKeeper();
    m_main.Session().StopPanelPoll();
}

void ApplicationScanHost::RestartScreenKeeper() {
    m_main.Session().StartScreenKeeper();
}

void ApplicationScanHost::RestartPanelPoll() {
    // The panel poll comes back only for boards that are not the V-8; with a V-8 it stays stopped
    // after StopTimers.
    if (!m_main.Session().View().isV8) m_main.Session().StartPanelPoll();
}

void ApplicationScanHost::EnableButtons(bool on) {
    m_main.PanelButtons(on);
}

// QProgressBar ignores values outside its range, so the minimum is lowered to -1 first; -1 then
// lies inside the range and the bar shows as empty.
void ApplicationScanHost::ProgressToMinimum() {
    m_image.ProgressBar2->setMinimum(-1);
    m_image.ProgressBar2->setValue(-1);
}

void ApplicationScanHost::ProgressToMaximum() {
    m_image.ProgressBar2->setValue(m_image.ProgressBar2->maximum());
}

bool ApplicationScanHost::ImageWindowVisible() {
    return m_image.isVisible();
}

bool ApplicationScanHost::ImageUnsaved() {
    return m_image.HasUnsavedImage();
}

// Returns true only for a Yes; a No or any other answer keeps the image.
bool ApplicationScanHost::ConfirmDiscardImage() {
    const settings::AppConfig& c = Config();
    return m_dialogs.Question(Text(c.MsgFileNotSave), Text(c.MsgConfirmation),
                              platform::Buttons::YesNo, &m_main) == platform::Answer::Yes;
}

scan::ComposeAnswer ApplicationScanHost::AskCompose() {
    const int result = m_frmMsg.exec();
    // The closed-without-answer check comes before the exec result, so a dialog shut without a
    // choice gives Closed rather than No.
    if (m_frmMsg.ClosedWithoutAnswer()) return scan::ComposeAnswer::Closed;
    return result == QDialog::Accepted ? scan::ComposeAnswer::Yes : scan::ComposeAnswer::No;
}

void ApplicationScanHost::SetProjectionMode(bool on) {
    m_image.SetProjection(on);
}

// Returns false as soon as the monitor capture reports a non-zero code. In that case the panel
// stays hidden and is not moved back, and ShowPanelAfterFailedCapture decides whether it
// reappears.
bool ApplicationScanHost::CaptureProjector() {
    // The markers must not be in the picture of the projector's screen.
    if (m_main.MarkersShown()) m_main.MarkerToggle();
    // The position is saved before hiding so the panel can be moved back to the same place.
    const QPoint panelAt = m_main.pos();
    m_main.hide();
    device::DeviceSession& session = m_main.Session();
    session.Waiter().Pump();
    // The desktop needs a moment to repaint what the panel and the markers covered.
    session.Waiter().Pumping(std::chrono::milliseconds(std::max(0, Config().CaptureWait)));
    if (m_imageHost.CaptureMonitor(m_main.MonitorIndex()) != 0) return false;
    // Markers on again for the scan.
    m_main.MarkerToggle();
    m_main.move(panelAt);
    m_main.show();
    return true;
}

void ApplicationScanHost::ShowPanelAfterFailedCapture() {
    // After a failed capture the panel is shown again only when it sits on monitor 0; on any other
    // monitor it stays hidden.
    if (m_main.MonitorIndex() == 0) m_main.show();
}

void ApplicationScanHost::ReleaseLink() {
    m_main.Session().CloseLink();
}

// OpenLink signals success with 0; any other code becomes false.
bool ApplicationScanHost::ReopenLink() {
    return m_main.Session().OpenLink() == 0;
}

int ApplicationScanHost::InitialiseTwain() {
    return m_source.InitialiseTwain();
}

// Every board that is not a V-8 searches for the R-30 source name.
int ApplicationScanHost::Acquire() {
    const QString searched = m_main.Session().View().isV8 ? kV8Source : kR30Source;
    // The busy cursor also keeps the image window from closing under the acquisition.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_image.EnableMenu(false);
    const int result = m_source.Acquire(searched);
    // The cursor and the menu are restored whatever Acquire returned, and its code is passed on
    // unchanged.
    QApplication::restoreOverrideCursor();
    m_image.EnableMenu(true);
    return result;
}

bool ApplicationScanHost::ReceptionPending() {
    return m_source.ReceptionPending();
}

void ApplicationScanHost::CloseFullScreen() {
    // With no full-screen window, or one that is already hidden, nothing happens.
    if (m_fullScreen && m_fullScreen->isVisible()) m_fullScreen->close();
}

void ApplicationScanHost::Show(scan::ScanMessage message) {
    const settings::AppConfig& c = Config();
    // Any message other than the three named ones falls through to the USB-open error text.
    const std::string& text = message == scan::ScanMessage::InitScanErr   ? c.MsgInitScanErr
                              : message == scan::ScanMessage::ExecScanErr ? c.MsgExecScanErr
                              : message == scan::ScanMessage::CaptureErr  ? c.MsgCaptureErr
                                                                          : c.MsgUsbOpenErr;
    m_dialogs.Message(Text(text), Text(c.MsgConfirmation), platform::Icon::None, &m_main);
}

void ApplicationScanHost::CloseApplication() {
    m_main.CloseMainWindow();
}

void ApplicationScanHost::RedisplayImage() {
    m_image.Redisplay();
}

bool ApplicationScanHost::WaitForConnection() {
    device::DeviceSession& session = m_main.Session();
    // The wait re-checks Connected() while it runs for up to kReconnectWait, and its result is
    // returned as is.
    return session.Waiter().Pumping(kReconnectWait, [&session] { return session.Connected(); });
}

void ApplicationScanHost::PostBoardGone() {
    device::PostAppEvent(&m_main, device::UM_BOARD_GONE);
}

void ApplicationScanHost::PrepareDisplay(bool cleanUp) {
    m_image.FreeScanImages();
    // The image window's old scan images are freed before the new sheet is taken, and the sheet
    // stays in m_sheet until ShowSheet.
    m_sheet = m_source.TakeSheet(cleanUp);
    m_main.RestoreTray();
}

void ApplicationScanHost::SetupWindow(bool projection) {
    const device::SessionRecord& record = m_main.Session().View();
    imagewin::BoardFacts board;
    board.t30 = record.isT30;
    board.v8 = record.isV8;
    board.r35 = record.isR35;
    board.modelCode = record.modelCode;
    board.dataRatio = record.dataRatio;
    board.dotsPerInch = record.dotsPerInch;
    board.sheetWidth = record.sheetWidth;
    // The V-8's installation setting 1 is the portrait stand.
    m_image.SetBoard(board, record.installation == 1);
    // The scan size comes from the sheet taken in PrepareDisplay, so that call must come first.
    m_image.SetScanSize(m_sheet.scanWidth, m_sheet.scanHeight);
    m_image.SetupMode(projection, m_main.pos());
    m_image.SizeWindow();
}

int ApplicationScanHost::FindMarkers() {
    // The converted image is kept in a local for the whole search because the view below only
    // points at its bits.
    const QImage body = imaging::ToRgb24(m_sheet.body);
    projector::MarkerSearchBoard board;
    board.modelCode = m_main.Session().View().modelCode;
    // At high resolution the body was halved for the search; the corners come back doubled.
    board.highResolution = m_sheet.resolution == 1;
    const projector::RgbImageView view{body.constBits(), body.width(), body.height(),
                                       body.bytesPerLine(), projector::ChannelOrder::Rgb};
    projector::Dmposition search;
    // The corners are passed to the image window whatever result code the search returns.
    const int result = search.FindMarkers(view, m_main.MarkerColourIndex(), board);
    m_image.SetMarkerDetection(search.Corners());
    return result;
}

void ApplicationScanHost::ShowSheet() {
    if (m_image.isMinimized()) m_image.showNormal();
    m_image.raise();
    m_image.activateWindow();
    m_image.ComposeAndDisplay(m_sheet);
    // Emptied after display, so a second ShowSheet without a new PrepareDisplay passes an empty
    // sheet.
    m_sheet = {};
}

}  // namespace deskmate::main
