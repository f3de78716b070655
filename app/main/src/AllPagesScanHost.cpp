/*
 * Runs the R-35's all-pages scan for the main panel. Run checks the connection, the model and any
 * unsaved image, then stops the panel poll and turns the buttons off. It prepares the image window
 * for a page run and hands itself to scan::AllPagesScan, which calls back AskStatus, SendKey,
 * WaitPoll, PageProgress, ScanPage, CancelRequested and Connected. AskStatus knows a fresh reply
 * arrived only because m_statusReplies, counted by the constructor's PageStatus connection, has
 * changed. Afterwards the window, buttons and poll are restored and Report names any failed page.
 */
#include "main/AllPagesScanHost.h"

#include <QApplication>
#include <QProgressBar>

#include "device/DeviceSession.h"
#include "imagewin/TfrmImg.h"
#include "main/TFormMain.h"
#include "platform/Dialogs.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::main {

using settings::Config;
using settings::Text;

namespace {

// The R-35 scans through the R-30 series' data source.
const QString kR35Source = QStringLiteral("VANTOR R-30 Series");

// The board announces itself again once the link is back; about a second is plenty.
constexpr std::chrono::milliseconds kReconnectWait{1000};

}  // namespace

AllPagesScanHost::AllPagesScanHost(TFormMain& main, imagewin::TfrmImg& image,
                                   platform::Dialogs& dialogs, SheetSource& source)
    : m_main(main), m_image(image), m_dialogs(dialogs), m_source(source) {
    // Every status reply of the R-35 reaches the windows as a page report, whoever asked.
    m_statusWatch = QObject::connect(&m_main.Session().Panel(), &device::PanelSignals::PageStatus,
                                     [this](int, int, bool) { ++m_statusReplies; });
}

AllPagesScanHost::~AllPagesScanHost() {
    // The lambda captures this, so the connection must end with the host; a later page report
    // would otherwise bump a freed counter.
    QObject::disconnect(m_statusWatch);
}

void AllPagesScanHost::Run() {
    device::DeviceSession& session = m_main.Session();
    const settings::AppConfig& c = Config();
    // The run pumps events while it waits, so a second request can arrive during one; it returns
    // at once.
    if (m_running) return;
    if (!session.Connected()) {
        m_dialogs.Message(Text(c.MsgNotUsbConnect), Text(c.MsgConfirmation), platform::Icon::None,
                          &m_main);
        return;
    }
    const device::SessionRecord& record = session.View();
    // Other models return silently, with no message.
    if (!record.isR35) return;
    // Anything but Yes keeps the unsaved image and cancels the run; the question is asked only
    // while the window is visible.
    if (m_image.isVisible() && m_image.HasUnsavedImage() &&
        m_dialogs.Question(Text(c.MsgFileNotSave), Text(c.MsgConfirmation),
                           platform::Buttons::YesNo, &m_main) != platform::Answer::Yes) {
        return;
    }
    m_running = true;
    // Every status reply bumps m_statusReplies whoever asked, so a running poll would make
    // AskStatus take the poll's reply for its own.
    session.StopPanelPoll();
    m_main.PanelButtons(false);

    imagewin::BoardFacts board;
    board.r35 = true;
    board.modelCode = record.modelCode;
    board.dataRatio = record.dataRatio;
    board.dotsPerInch = record.dotsPerInch;
    board.sheetWidth = record.sheetWidth;
    m_image.SetBoard(board, false);
    m_image.SetProjection(false);
    m_image.SetupMode(false, m_main.pos());
    m_image.BeginPageRun(client::PageTour::kFirstPage, client::PageTour::kPageCount);
    m_image.EnableMenu(false);
    m_image.raise();
    // Reset so that the first page delivered in this run sizes the window.
    m_windowSized = false;

    const scan::AllPagesOutcome outcome = scan::AllPagesScan(*this, m_timing.pollLimit).Run();

    m_image.EndPageRun();
    m_image.EnableMenu(true);
    m_image.ProgressBar2->setValue(m_image.ProgressBar2->maximum());
    m_main.PanelButtons(true);
    // The poll restarts only if the board is still there.
    if (session.Connected()) session.StartPanelPoll();
    m_running = false;
    Report(outcome);
}

void AllPagesScanHost::Report(const scan::AllPagesOutcome& outcome) {
    // A failedPage of 0 means no failure. For example, failedPage 3 with scanned 2 gives the
    // page-error text for 3 plus a line saying 2 pages were kept.
    if (outcome.failedPage == 0) return;
    const settings::AppConfig& c = Config();
    QString text = Text(c.MsgPageScanErr).arg(outcome.failedPage);
    if (outcome.scanned > 0) text += QLatin1Char('\n') + Text(c.MsgPagesKept).arg(outcome.scanned);
    m_dialogs.Message(text, Text(c.MsgConfirmation), platform::Icon::None, &m_image);
}

std::optional<protocol::Status> AllPagesScanHost::AskStatus() {
    device::DeviceSession& session = m_main.Session();
    // Snapshot of the counter: a change means a reply arrived, and a disconnect also ends the wait
    // early.
    const int before = m_statusReplies;
    if (!session.Query(protocol::ToByte(protocol::Code::Status), device::RetryKind::None)) {
        return std::nullopt;
    }
    const bool answered = session.Waiter().Pumping(
        m_timing.replyWait, [&] { return m_statusReplies != before || !session.Connected(); });
    // A timeout or a lost board gives no status, the same as a failed send. The status is read
    // from the session record the reply updated, with the pages narrowed to bytes.
    if (!answered || !session.Connected()) return std::nullopt;
    const device::SessionRecord& record = session.View();
    protocol::Status status;
    status.state = record.boardState;
    status.error = record.statusError;
    status.currentPage = static_cast<std::uint8_t>(record.currentPage.load());
    status.destinationPage = static_cast<std::uint8_t>(record.destinationPage.load());
    return status;
}

bool AllPagesScanHost::SendKey(std::uint8_t number) {
    return m_main.Session().Send(protocol::BuildPacket(protocol::Code::Key, {number}),
                                 device::RetryKind::None);
}

void AllPagesScanHost::WaitPoll() {
    m_main.Session().Waiter().Pumping(m_timing.pollInterval);
}

void AllPagesScanHost::PageProgress(int page, int index, int count) {
    m_image.ShowPageProgress(page, index, count);
}

scan::PageScan AllPagesScanHost::ScanPage(int page) {
    device::DeviceSession& session = m_main.Session();
    // The board has one holder: the data source takes it for the page and gives it back.
    session.CloseLink();
    int acquired = m_source.InitialiseTwain();
    if (acquired == 0) {
        // The busy cursor also keeps the image window from closing under the acquisition.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        acquired = m_source.Acquire(kR35Source);
        QApplication::restoreOverrideCursor();
    }
    // An initialisation failure (3) leaves acquired non-zero, so nothing counts as delivered; a
    // reception still pending means the source sent nothing.
    const bool delivered = acquired == 0 && !m_source.ReceptionPending();
    // The link is reopened whatever the acquisition did; if that fails, BoardGone is returned
    // before any sheet is taken.
    if (session.OpenLink() != 0) return scan::PageScan::BoardGone;
    const bool back =
        session.Waiter().Pumping(kReconnectWait, [&session] { return session.Connected(); });
    // With no page, the board reconnecting within kReconnectWait makes it Failed rather than
    // BoardGone.
    if (!delivered) return back ? scan::PageScan::Failed : scan::PageScan::BoardGone;
    imagewin::ReceivedSheet sheet = m_source.TakeSheet(false);
    // Only the first page sets the scan size and sizes the window; later pages are added to it.
    if (!m_windowSized) {
        m_image.SetScanSize(sheet.scanWidth, sheet.scanHeight);
        m_image.SizeWindow();
        m_windowSized = true;
    }
    m_image.AddPage(page, std::move(sheet));
    // A board gone after its page was delivered keeps the page; the walk finds it gone.
    return scan::PageScan::Scanned;
}

bool AllPagesScanHost::CancelRequested() {
    return m_image.PageRunStopRequested();
}

bool AllPagesScanHost::Connected() {
    return m_main.Session().Connected();
}

}  // namespace deskmate::main
