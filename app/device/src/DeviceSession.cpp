#include "device/DeviceSession.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <utility>
#include <variant>

#include "device/AppEvent.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ErrorCodes.h"
#include "protocol/FirmwareStart.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"

namespace deskmate::device {

namespace {

using namespace std::chrono_literals;
namespace proto = protocol;
using proto::Code;
using proto::ToByte;

constexpr auto kAttachSettle = 500ms;  // before the first query
constexpr auto kDetachWait = 500ms;    // for a removal to show after a failed write
constexpr auto kPageSettle = 500ms;    // before asking again for the page
constexpr auto kTrayAttemptWait = 50ms;
constexpr auto kAnswerWait = 500ms;  // 50 polls for the answer to a firmware start or block
constexpr auto kStep = platform::Waiter::kStep;
// UM_COLOUR_PROHIBITION from the panel's show: the value is the mirror's when it is handled.
constexpr std::int64_t kProhibitionFromMirror = -1;

bool IsPageMoveState(std::uint8_t state) {
    return state == proto::kStateFeed || state == proto::kStatePageMove ||
           state == proto::kStatePageMoveEnd;
}

// One handler per alternative of a reply, for std::visit.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Events only the packet handler posts; each holds its place in the backlog until dispatched.
bool IsBoardEvent(int type) {
    switch (type) {
        case kEventReplyUi:
        case UM_BAD_PACKET:
        case UM_UPDATE_MODE:
        case UM_MODEL_REPORTED:
        case UM_QUERY_CERTIFICATION:
        case UM_COLOUR_CHANGED:
        case UM_DENSITY_CHANGED:
        case UM_SECURITY_READBACK:
        case UM_BLOCK_RESULT:
            return true;
        default:
            return false;
    }
}

}  // namespace

DeviceSession::DeviceSession(client::TransportApi transport, SessionTexts texts, QObject* target,
                             platform::Waiter& waiter, QObject* parent)
    : QObject(parent),
      m_client(transport, client::FrameRule::WholeTransfer, *this),
      m_texts(std::move(texts)),
      m_target(target),
      m_waiter(waiter) {
    SetIntervals(SessionIntervals{});
    m_settingsRetry.setSingleShot(true);
    m_identificationRetry.setSingleShot(true);
    m_pageSettle.setSingleShot(true);
    m_pageSettle.setInterval(kPageSettle);
    m_lendGrace.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, [this] { emit m_settings.ClockTick(); });
    connect(&m_settingsRetry, &QTimer::timeout, this, [this] { emit m_settings.RetryApply(); });
    connect(&m_identificationRetry, &QTimer::timeout, this, [this] { FirstQueries(); });
    connect(&m_screenKeeper, &QTimer::timeout, this, [this] { emit m_panel.KeeperTick(); });
    connect(&m_panelPoll, &QTimer::timeout, this, [this] { PanelPollTick(); });
    connect(&m_pageSettle, &QTimer::timeout, this, [this] { PageSettled(); });
    connect(&m_lendGrace, &QTimer::timeout, this, [this] { TakeBack(); });
}

DeviceSession::~DeviceSession() {
    // The listener and the notification thread call into the record, the backlog and the signal
    // groups, which go before the client does; they must have stopped first.
    if (m_linkStarted) CloseLink();
}

void DeviceSession::SetTrayAttempts(int attempts) {
    m_trayAttempts = attempts;
}

void DeviceSession::SetIntervals(const SessionIntervals& intervals) {
    m_clock.setInterval(intervals.clockMs);
    m_settingsRetry.setInterval(intervals.settingsRetryMs);
    m_identificationRetry.setInterval(intervals.identificationRetryMs);
    m_screenKeeper.setInterval(intervals.screenKeeperMs);
    m_panelPoll.setInterval(intervals.panelPollMs);
    m_lendGrace.setInterval(intervals.lendGraceMs);
}

// ---------------------------------------------------------------- link

int DeviceSession::OpenLink() {
    // Counted before the open: a board already there arrives during it.
    ++m_linkGeneration;
    m_linkStarted = true;
    const int result = m_client.Open();
    m_linkOpen = result == 0;
    return result;
}

void DeviceSession::CloseLink() {
    m_record.connected = 0;
    m_linkOpen = false;
    m_linkStarted = false;
    m_client.Close();
}

// ---------------------------------------------------------------- lending the board

void DeviceSession::HandleLend() {
    // Nothing to lend while the link is closed (lent and not yet taken back, the application's
    // own scan holds the board, or the application ends), or while a block is on its way: the
    // board must get it whole. The borrower then finds the board busy.
    if (!m_linkOpen || m_record.closing || m_client.Writing() || m_record.firmwareTransferRunning ||
        m_record.headerFooterTransferRunning) {
        return;
    }
    // Lent and about to be taken back (the board may not even have arrived yet): the next
    // borrower (a frontend that listed the devices, then opens one) gets it all the same.
    const bool lentAlready = std::exchange(m_lent, true);
    m_identificationRetry.stop();
    m_settingsRetry.stop();
    m_pageSettle.stop();
    StopPanelPoll();
    StopScreenKeeper();
    CloseLink();
    if (!lentAlready) {
        emit m_panel.ButtonsEnabled(false);
        emit m_link.Lent();
    }
    // The borrower opens the board within moments; opening again before that could take it
    // first.
    m_lendGrace.start();
}

void DeviceSession::TakeBack() {
    m_lendGrace.stop();
    if (!m_lent || m_linkOpen || m_record.closing) return;
    // The transport keeps trying while the borrower still holds the board, and the board
    // arrives the moment it is free, also when the borrower died without a word.
    if (OpenLink() != 0) {
        CloseLink();
        m_lendGrace.start();
    }
}

bool DeviceSession::Send(std::span<const std::uint8_t> packet, RetryKind kind) {
    if (!Connected()) return true;
    using Result = client::BoardClient::SendResult;
    // A packet handed in while another is being written (a timer between its chunks) goes out
    // after it; the caller learns of a failure from the write that reaches it.
    const Result result = m_client.Send(packet, kind, kWriteTimeoutMs);
    if (result == Result::Written || result == Result::Queued) return true;

    if (result == Result::RetryArmed) {
        if (m_client.RetryFailedKind() == RetryKind::Settings) {
            m_settingsRetry.start();
        } else {
            m_identificationRetry.start();
        }
        return false;
    }

    // A removal makes the write fail just before the detach notification arrives; give it the
    // time to come before calling this a write error.
    const bool gone = m_waiter.Pumping(kDetachWait, [this] { return !Connected(); });
    if (!gone) {
        StopScreenKeeper();
        StopPanelPoll();
        Notify(SessionNotice::WriteError);
        emit m_panel.MarkersOff();
    }
    m_record.connected = 0;
    emit m_link.WriteFailed();
    return false;
}

bool DeviceSession::Query(std::uint8_t code, RetryKind kind) {
    const std::vector<std::uint8_t> packet = proto::BuildPacket(code, {});
    return Send(packet, kind);
}

// ---------------------------------------------------------------- block operations

DeviceSession::FirmwareStartResult DeviceSession::StartFirmwareUpdate(
    const protocol::FirmwareStart& start) {
    m_record.firmwareStartAnswer = 0;
    const std::vector<std::uint8_t> packet =
        proto::BuildPacket(ToByte(Code::FirmwareStart), proto::EncodeFirmwareStart(start));
    if (!Send(packet, RetryKind::None)) return FirmwareStartResult::NotWritten;
    m_waiter.Pumping(kAnswerWait, [this] { return m_record.firmwareStartAnswer != 0; });
    switch (m_record.firmwareStartAnswer.load()) {
        case 1:
            return FirmwareStartResult::Refused;
        case 2:
            return FirmwareStartResult::Accepted;
        default:
            return FirmwareStartResult::NoResponse;
    }
}

bool DeviceSession::SendFirmware(std::span<const std::uint8_t> file) {
    m_record.firmwareTransferRunning = 1;
    const std::vector<std::uint8_t> packet = proto::BuildPacket(ToByte(Code::FirmwareData), file);
    if (Send(packet, RetryKind::None)) return true;
    m_record.firmwareTransferRunning = 0;
    return false;
}

DeviceSession::BlockAnswer DeviceSession::SendHeaderFooterBlock(
    std::span<const std::uint8_t> block) {
    m_blockResult = 0;
    // The poll's queries would fall between the block's chunks.
    StopPanelPoll();
    m_record.headerFooterTransferRunning = 1;
    const std::vector<std::uint8_t> packet = proto::BuildPacket(ToByte(Code::DataBlock), block);
    const bool written = Send(packet, RetryKind::None);
    m_record.headerFooterTransferRunning = 0;
    if (!written) return BlockAnswer::NotWritten;
    return AwaitBlockAnswer();
}

// The board answers a data block once it has taken it: 1 written, 2 refused.
DeviceSession::BlockAnswer DeviceSession::AwaitBlockAnswer() {
    m_waiter.Pumping(kAnswerWait, [this] { return m_blockResult != 0; });
    switch (m_blockResult) {
        case 1:
            return BlockAnswer::Written;
        case 2:
            return BlockAnswer::Refused;
        default:
            return BlockAnswer::NoAnswer;
    }
}

DeviceSession::BlockAnswer DeviceSession::SendDataBlock(std::span<const std::uint8_t> block) {
    m_blockResult = 0;
    const std::vector<std::uint8_t> packet = proto::BuildPacket(ToByte(Code::DataBlock), block);
    if (!Send(packet, RetryKind::None)) return BlockAnswer::NotWritten;
    return AwaitBlockAnswer();
}

DeviceSession::SecurityResult DeviceSession::SendSecurityBlock(
    std::span<const std::uint8_t> block) {
    m_expectedSecurityBlock.assign(block.begin(), block.end());
    m_securityResult = SecurityResult::None;
    // The write's own outcome does not count: only the board's echo tells the block arrived.
    Send(proto::BuildPacket(ToByte(Code::SecurityBlock), block), RetryKind::None);
    m_waiter.Pumping(kAnswerWait, [this] { return m_securityResult != SecurityResult::None; });
    const SecurityResult result = m_securityResult;
    m_expectedSecurityBlock.clear();
    return result;
}

// ---------------------------------------------------------------- transport callbacks

void DeviceSession::OnAttach() {
    Post(kEventAttach, static_cast<std::int64_t>(m_linkGeneration.load()));
}

void DeviceSession::OnDetach() {
    Post(UM_BOARD_GONE);
}

void DeviceSession::OnProgress(int percent) {
    // Runs on the GUI thread after every 64-byte chunk but the last: Tovel runs no events of
    // ours, so the windows' events are served here and they stay alive (and show the bar) while
    // a firmware or header/footer block goes out.
    platform::PumpEvents();
    if (m_record.firmwareTransferRunning) {
        emit m_firmware.Bar(percent);
    } else if (m_record.headerFooterTransferRunning) {
        emit m_transfers.HeaderFooterBar(percent);
    }
}

void DeviceSession::OnBadPacket() {
    PostFromBoard(UM_BAD_PACKET);
}

void DeviceSession::OnReply(const proto::PacketView& packet,
                            std::span<const std::uint8_t> transfer) {
    // What the windows are handed of a reply holds its parameters' worth of the backlog, as the
    // parameters themselves once did.
    Take(DecodeBoardReply(packet, transfer), packet.params.size());
}

void DeviceSession::Take(const BoardReply& reply, std::size_t backlogCost) {
    std::visit(
        Overloaded{
            [](const IgnoredReply&) {},
            [this](const UpdateModeReply&) { PostFromBoard(UM_UPDATE_MODE); },
            [this](const proto::DeviceInfo& info) {
                m_record.SetModelName(QByteArray::fromStdString(info.modelName));
                m_record.modelCode = info.modelCode;
                m_record.dotsPerInch = info.dotsPerInch;
                m_record.sheetWidth = info.sheetWidth;
                PostFromBoard(UM_MODEL_REPORTED);
            },
            [this](const proto::Versions& versions) {
                m_record.SetVersions(QByteArray::fromStdString(versions.firmware),
                                     QByteArray::fromStdString(versions.ipl));
            },
            [this, backlogCost](const proto::Status& status) { TakeStatus(status, backlogCost); },
            [this, &reply, backlogCost](const KeyRefusedReply&) {
                PostForWindows(reply, backlogCost);
            },
            [this](const SettingReply& setting) { TakeSetting(setting); },
            [this, &reply, backlogCost](const proto::BoardDateTime& time) {
                // The record keeps the year's two bytes as they came.
                m_record.year = static_cast<std::int16_t>(time.year);
                m_record.month = static_cast<std::uint8_t>(time.month);
                m_record.day = static_cast<std::uint8_t>(time.day);
                m_record.hour = static_cast<std::uint8_t>(time.hour);
                m_record.minute = static_cast<std::uint8_t>(time.minute);
                PostForWindows(reply, backlogCost);
            },
            [this](const FirmwareStartReply& start) {
                m_record.firmwareStartAnswer = start.refused ? 1 : 2;
            },
            [this, &reply](const SecurityEchoReply& echo) {
                m_record.SetSecurityReadback(echo.transfer);
                PostFromBoard(UM_SECURITY_READBACK, 0, reply);
            },
            [this, &reply](const BlockReply& block) {
                PostFromBoard(UM_BLOCK_RESULT, static_cast<std::int8_t>(block.p0), reply);
            },
            [this](const proto::CaptureBands& bands) {
                for (std::size_t i = 0; i < bands.values.size(); ++i) {
                    m_record.captureBands[i] = bands.values[i];
                }
            },
            // The rest concern only the windows.
            [this, &reply, backlogCost](const auto&) { PostForWindows(reply, backlogCost); },
        },
        reply);
}

void DeviceSession::TakeStatus(const proto::Status& status, std::size_t backlogCost) {
    m_record.boardState = status.state;
    m_record.statusError = status.error;
    if (m_record.isR35) {
        m_record.currentPage = status.currentPage;
        m_record.destinationPage = status.destinationPage;
        // The handler reads the pages from the record: one event waiting is enough, however
        // many status replies a flooding board sends before it runs.
        if (!m_pageStatusPending.exchange(true)) Post(UM_PAGE_STATUS);
    }
    const proto::StateReaction reaction = proto::ReactionToState(status.state);
    if (reaction == proto::StateReaction::LeaveFlags) return;
    m_record.busy = reaction == proto::StateReaction::Busy;
    m_record.operationInProgress = reaction == proto::StateReaction::OperationInProgress;
    m_record.ready = reaction == proto::StateReaction::Ready;
    if (reaction == proto::StateReaction::Busy && m_texts.serviceMode) {
        PostFromBoard(UM_QUERY_CERTIFICATION);
    }
    // The header/footer transfer button follows every state that moves the flags.
    PostForWindows(status, backlogCost);
}

void DeviceSession::TakeSetting(const SettingReply& setting) {
    const std::uint8_t value = setting.value;
    switch (setting.code) {
        case Code::ColorMode:
            if (m_record.colourMode.exchange(value) != value) {
                PostFromBoard(UM_COLOUR_CHANGED, value);
            }
            return;
        case Code::Density:
            if (m_record.density.exchange(value) != value) {
                PostFromBoard(UM_DENSITY_CHANGED, value);
            }
            return;
        case Code::ImageFileType:
            m_record.imageFileType = value;
            m_record.saveType = value == 1   ? kSaveTypePng
                                : value == 2 ? kSaveTypePdf
                                             : kSaveTypeJpeg;
            return;
        case Code::ColorProhibition: {
            const bool changed = m_record.colourProhibition.exchange(value) != value;
            // The first answer after an arrival is posted even when it equals the start value:
            // the panel's show left the colour controls alone until the board had answered.
            const bool first = !m_record.colourProhibitionReported.exchange(true);
            if (changed || first) Post(UM_COLOUR_PROHIBITION, value);
            return;
        }
        default:
            if (std::atomic<std::int32_t>* mirror = m_record.Mirror(ToByte(setting.code))) {
                mirror->store(value);
            }
            return;
    }
}

void DeviceSession::Post(int type, std::int64_t wParam) {
    PostAppEvent(m_target, type, wParam);
}

void DeviceSession::PostForWindows(BoardReply reply, std::size_t backlogCost) {
    PostFromBoard(kEventReplyUi, 0, std::move(reply), backlogCost);
}

void DeviceSession::PostFromBoard(int type, std::int64_t wParam, BoardReply reply,
                                  std::size_t backlogCost) {
    switch (m_backlog.Admit(backlogCost)) {
        case client::Backlog::Admission::Admitted:
            QCoreApplication::postEvent(
                m_target, new ReplyEvent(type, wParam, std::move(reply), backlogCost));
            return;
        case client::Backlog::Admission::DroppedFirst:
            // A board flooding the link while the GUI thread is busy: what is dropped is
            // reported once, as a bad packet.
            m_backlog.Charge(0);
            Post(UM_BAD_PACKET);
            return;
        case client::Backlog::Admission::Dropped:
            return;
    }
}

// ---------------------------------------------------------------- window procedure

bool DeviceSession::Dispatch(QEvent* event) {
    const int type = static_cast<int>(event->type());
    if (!IsApplicationMessage(type) && type != kEventAttach && type != kEventReplyUi) {
        return false;
    }
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    auto* replyEvent = dynamic_cast<ReplyEvent*>(event);
    const std::int64_t wParam = appEvent ? appEvent->WParam() : 0;
    if (IsBoardEvent(type)) m_backlog.Release(replyEvent ? replyEvent->BacklogCost() : 0);
    switch (type) {
        case UM_START:
            HandleStart();
            break;
        case kEventAttach:
            HandleAttach(static_cast<std::uint64_t>(wParam));
            break;
        case kEventReplyUi:
        case UM_SECURITY_READBACK:
        case UM_BLOCK_RESULT:
            if (replyEvent) ReplyToWindows(replyEvent->Reply());
            break;
        case UM_MODEL_REPORTED:
            if (IdentifyModel()) SettingsQueries();
            break;
        case UM_BOARD_GONE:
            HandleBoardGone();
            break;
        case UM_SHOW_PANEL:
            HandleShowPanel();
            break;
        case UM_RELEASE_DEVICE:
            m_lendGrace.stop();
            CloseLink();
            m_record.closing = true;
            emit m_link.Ended();
            break;
        case UM_LEND_BOARD:
            HandleLend();
            break;
        case UM_BOARD_RETURNED:
            TakeBack();
            break;
        case UM_QUERY_CERTIFICATION:
            QueryCertification();
            break;
        case UM_PAGE_STATUS:
            m_pageStatusPending = false;
            HandlePageStatus();
            break;
        case UM_UPDATE_MODE:
            emit m_firmware.UpdateMode();
            break;
        case UM_COLOUR_CHANGED:
            emit m_panel.ColourChanged(static_cast<int>(wParam));
            break;
        case UM_DENSITY_CHANGED:
            emit m_panel.DensityChanged(static_cast<int>(wParam));
            break;
        case UM_COLOUR_PROHIBITION:
            if (wParam != kProhibitionFromMirror) {
                HandleColourProhibition(static_cast<int>(wParam));
            } else if (m_record.colourProhibitionReported) {
                HandleColourProhibition(m_record.colourProhibition);
            }
            break;
        case UM_BAD_PACKET:
            HandleBadPacket();
            break;
        default:
            break;
    }
    return true;
}

void DeviceSession::HandleStart() {
    emit m_link.Started();
    // Where no tray host is coming (no session bus, a minimal session or container) the
    // attempts would hold the board back for five seconds; they go on beside the link instead.
    m_trayAttemptsLeft = m_trayAttempts;
    TryTray();

    if (OpenLink() != 0) {
        Notify(SessionNotice::UsbOpenError);
        CloseLink();
        m_record.closing = true;
        emit m_link.Ended();
    }
}

void DeviceSession::TryTray() {
    if (m_trayAttemptsLeft <= 0 || m_record.closing) return;
    --m_trayAttemptsLeft;
    if (m_showTray()) {
        m_trayAttemptsLeft = 0;
        return;
    }
    if (m_trayAttemptsLeft > 0) {
        QTimer::singleShot(kTrayAttemptWait, this, [this] { TryTray(); });
        return;
    }
    // Without a tray the application would be unreachable; it stays as a normal window.
    emit m_link.NoTray();
}

void DeviceSession::HandleAttach(std::uint64_t link) {
    // The board arrived on a link closed since (lent, or released for a scan): not ours.
    if (link != m_linkGeneration || !m_linkOpen) return;
    m_lent = false;
    m_lendGrace.stop();
    m_badLinkStopped = false;
    m_record.colourProhibitionReported = false;
    m_client.ResetRetry();
    m_identificationRetry.stop();
    emit m_panel.ButtonsEnabled(false);
    // A listener of the previous attach ended with the removal; the client joins it before
    // starting anew.
    if (m_client.Listen() != 0) {
        Notify(SessionNotice::UsbOpenError);
        m_record.connected = 0;
        emit m_panel.ButtonsEnabled(true);
        return;
    }
    // The board needs a moment after arrival before it answers.
    m_waiter.Pumping(kAttachSettle);
    // Lent while it settled: the conversation belongs to the board's next arrival.
    if (link != m_linkGeneration || !m_linkOpen) return;
    // It sent garbage meanwhile: the link is stopped and stays so until the board comes again.
    if (m_badLinkStopped) return;
    emit m_link.Attached();
    m_record.connected = 1;
    FirstQueries();
}

void DeviceSession::FirstQueries() {
    m_identificationRetry.stop();
    bool ok = Query(ToByte(Code::ColorMode), RetryKind::Identification);
    m_waiter.Pumping(kStep);
    if (ok) {
        ok = Query(ToByte(Code::Installation), RetryKind::Identification);
        m_waiter.Pumping(kStep);
    }
    if (ok) ok = Query(ToByte(Code::DeviceInfo), RetryKind::Identification);
    // A failure that armed the retry keeps the session: the retry asks again in a second.
    if (!ok && !m_identificationRetry.isActive()) {
        m_record.connected = 0;
        emit m_panel.ButtonsEnabled(true);
    }
}

bool DeviceSession::IdentifyModel() {
    m_record.SetModel(Model::None);
    const ModelIdentity identity =
        IdentifyModelName(m_record.ModelName(), m_record.colourCapable, m_texts.labels);
    if (identity.model == Model::None) {
        Post(UM_BOARD_GONE);
        return false;
    }
    m_record.SetModel(identity.model);
    m_deviceLabel = identity.deviceLabel;
    emit m_panel.Identified(identity.model, identity.deviceLabel);
    return true;
}

void DeviceSession::SettingsQueries() {
    constexpr RetryKind kKind = RetryKind::Identification;
    bool ok = Query(ToByte(Code::Versions), kKind);
    for (Code code :
         {Code::Density, Code::BindingMargin, Code::PaperSize, Code::TimeStamp, Code::PrintRatio,
          Code::ImageFileType, Code::TimeStampFormat, Code::DateTime}) {
        if (ok) ok = Query(ToByte(code), kKind);
    }
    m_waiter.Pumping(kStep);
    if (ok && m_texts.serviceMode) {
        ok = Query(ToByte(Code::TemporaryCertification), kKind);
        m_waiter.Pumping(kStep);
    }
    if (ok) ok = Query(ToByte(Code::DataRatio), kKind);
    m_waiter.Pumping(kStep);
    if (!m_record.isV8) {
        for (Code code : {Code::Resolution, Code::EraseReminder, Code::HeaderFooterPrinting,
                          Code::ColorProhibition}) {
            if (ok) ok = Query(ToByte(code), kKind);
        }
    }
    m_waiter.Pumping(kStep);
    if (ok) ok = Query(ToByte(Code::Status), kKind);

    if (ok) {
        // The board went away while we asked; the next identification turns the buttons on.
        if (!Connected()) return;
        emit m_panel.Ready();
        StartPanelPoll();
        emit m_panel.ButtonsEnabled(true);
    } else if (!m_identificationRetry.isActive()) {
        m_record.connected = 0;
        emit m_panel.ButtonsEnabled(true);
    }
}

void DeviceSession::SettingsRefresh() {
    if (m_record.isV8) return;
    bool ok = true;
    for (Code code : {Code::Resolution, Code::EraseReminder, Code::HeaderFooterPrinting,
                      Code::PaperSize, Code::PrintRatio, Code::ImageFileType, Code::DateTime}) {
        if (!ok) break;
        ok = Query(ToByte(code), RetryKind::None);
        m_waiter.Polling(kStep);
    }
    m_waiter.Pump();
    if (ok) Query(ToByte(Code::DataRatio), RetryKind::None);
}

void DeviceSession::QueryCertification() {
    Query(ToByte(Code::TemporaryCertification), RetryKind::None);
}

void DeviceSession::AskPageStatus() {
    Post(UM_PAGE_STATUS);
}

void DeviceSession::FollowColourProhibition() {
    Post(UM_COLOUR_PROHIBITION, kProhibitionFromMirror);
}

void DeviceSession::HandleBoardGone() {
    m_record.connected = 0;
    m_pageSettle.stop();
    StopPanelPoll();
    StopScreenKeeper();
    emit m_link.Gone();
    emit m_panel.MarkersOff();
    if (m_record.firmwareTransferRunning || m_record.headerFooterTransferRunning) {
        Notify(SessionNotice::DetachError);
        m_record.firmwareTransferRunning = 0;
        m_record.headerFooterTransferRunning = 0;
    }
    emit m_panel.HideIfAlone();
}

void DeviceSession::HandleShowPanel() {
    const bool connected = Connected();
    if (connected) {
        StartPanelPoll();
        StartScreenKeeper();
    }
    emit m_panel.ShowRequested(connected);
}

void DeviceSession::HandlePageStatus() {
    const std::uint8_t state = m_record.boardState;
    if (IsPageMoveState(state)) {
        m_record.pageMoving = true;
        emit m_panel.PageStatus(m_record.currentPage, m_record.destinationPage, true);
        Query(ToByte(Code::Status), RetryKind::Identification);
        m_waiter.Pump();
    } else if (state == protocol::kStateStandby) {
        m_record.pageMoving = false;
        if (m_record.currentPage == 0) m_record.currentPage = 1;
        emit m_panel.PageStatus(m_record.currentPage, m_record.destinationPage, false);
        // A standby report during the settling starts it again: the look is at the last one.
        m_pageSettle.start();
    } else {
        m_record.pageMoving = false;
        emit m_panel.PageStatus(m_record.currentPage, m_record.destinationPage, false);
    }
}

void DeviceSession::PageSettled() {
    if (m_record.currentPage != m_record.destinationPage) {
        Query(ToByte(Code::Status), RetryKind::Identification);
    }
}

void DeviceSession::HandleColourProhibition(int value) {
    if (value == 1 || value == 2) {
        m_record.colourMode = 0;
        emit m_panel.ColourProhibition(value);
    } else if (value == 0) {
        emit m_panel.ColourProhibition(value);
    }
    m_record.colourCapable = value != 2;
    IdentifyModel();
}

void DeviceSession::HandleBadPacket() {
    // A board or cable that sends one bad packet keeps sending them, and the message box runs
    // the event loop while it is shown: were the link still listening, every further bad packet
    // would open another box inside this one. So the listener stops and the session ends before
    // the one message of this fault is shown (nothing is sent meanwhile, the board-gone event is
    // handled while the box is up); what was posted before the listener stopped adds nothing.
    // The next arrival listens again.
    if (m_badLinkStopped) return;
    m_badLinkStopped = true;
    m_client.StopListening();
    if (Connected()) {
        m_record.connected = 0;
        Post(UM_BOARD_GONE);
    }
    Notify(SessionNotice::CommandError);
    emit m_panel.ButtonsEnabled(true);
}

void DeviceSession::ReplyToWindows(const BoardReply& reply) {
    std::visit(Overloaded{
                   [this](const KeyRefusedReply& r) { ReportToPanel(r); },
                   [this](const proto::Status& r) { ReportToTransfers(r); },
                   [this](const proto::BoardDateTime& r) { ReportToSettings(r); },
                   [this](const ServiceAnswerReply& r) { ReportToSettings(r); },
                   [this](const proto::FirmwareProgress& r) { ReportToFirmware(r); },
                   [this](const CertificationReply& r) { ReportToSecurity(r); },
                   [this](const BlockReply& r) { ReportToSecurity(r); },
                   [this](const SecurityEchoReply& r) { ReportToSecurity(r); },
                   [this](const ShippingReply& r) { ReportToStaff(r); },
                   [this](const FactoryFlagReply& r) { ReportToStaff(r); },
                   [this](const InspectionReply& r) { ReportToStaff(r); },
                   // The record took all there is of the others on the listening thread.
                   [](const auto&) {},
               },
               reply);
}

void DeviceSession::ReportToPanel(const KeyRefusedReply&) {
    Notify(SessionNotice::ModeError);
}

void DeviceSession::ReportToTransfers(const proto::Status& status) {
    emit m_transfers.HeaderFooterReady(status.state == protocol::kStateStandby);
}

void DeviceSession::ReportToSettings(const proto::BoardDateTime& time) {
    emit m_settings.BoardDateTime(time.year, time.month, time.day, time.hour, time.minute);
}

void DeviceSession::ReportToSettings(const ServiceAnswerReply&) {
    emit m_settings.ServiceAnswered();
}

void DeviceSession::ReportToFirmware(const proto::FirmwareProgress& progress) {
    emit m_firmware.Progress(progress.step, progress.percent);
    m_waiter.Pump();
    if (progress.Done()) m_record.firmwareTransferRunning = 0;
}

void DeviceSession::ReportToSecurity(const CertificationReply& certification) {
    emit m_security.CertificationStatus(certification.enabled);
}

// The board answers a data block once it has taken it: 1 written, 2 refused.
void DeviceSession::ReportToSecurity(const BlockReply& block) {
    if (block.result == proto::BlockResult::Other) return;
    m_blockResult = block.result == proto::BlockResult::Written ? 1 : 2;
    emit m_security.BlockResult(m_blockResult);
}

// The lock block's echo, compared only while SendSecurityBlock waits for it.
void DeviceSession::ReportToSecurity(const SecurityEchoReply& echo) {
    if (m_expectedSecurityBlock.empty()) return;
    m_securityResult = proto::SecurityEchoMatches(echo.params, m_expectedSecurityBlock)
                           ? SecurityResult::Verified
                           : SecurityResult::Failed;
}

void DeviceSession::ReportToStaff(const ShippingReply& shipping) {
    emit m_staff.ShippingValue(shipping.value);
}

void DeviceSession::ReportToStaff(const FactoryFlagReply& flag) {
    emit m_staff.FactoryFlag(flag.set);
}

void DeviceSession::ReportToStaff(const InspectionReply& inspection) {
    if (m_confirmationRun) {
        // The confirmation run's level command is answered with "accepted" or not at all.
        if (inspection.value != protocol::kReplyAccepted) Notify(SessionNotice::ModeError);
    } else if (!protocol::IsSpecialValue(inspection.value)) {
        m_record.inspectionValue = inspection.value;
    }
}

// ---------------------------------------------------------------- timers, sleep

void DeviceSession::StartPanelPoll() {
    if (!m_record.isV8) m_panelPoll.start();
}

void DeviceSession::StopPanelPoll() {
    m_panelPoll.stop();
}

void DeviceSession::StartScreenKeeper() {
    if (m_record.isT30) m_screenKeeper.start();
}

void DeviceSession::StopScreenKeeper() {
    m_screenKeeper.stop();
}

void DeviceSession::PanelPollTick() {
    m_waiter.Pumping(kStep);
    bool written = false;
    if (Connected()) written = Query(ToByte(Code::ColorMode), RetryKind::None);
    m_waiter.Pumping(kStep);
    if (written || Connected()) written = Query(ToByte(Code::Density), RetryKind::None);
    m_waiter.Pumping(kStep);
    if (written) Query(ToByte(Code::ColorProhibition), RetryKind::Identification);
}

void DeviceSession::Suspend() {
    if (!Connected()) return;
    m_client.StopListening();
    StopScreenKeeper();
    StopPanelPoll();
}

void DeviceSession::Resume() {
    if (!Connected()) return;
    if (m_client.Listen() != 0) {
        m_record.connected = 0;
        emit m_panel.ButtonsEnabled(true);
        return;
    }
    StartPanelPoll();
    StartScreenKeeper();
}

void DeviceSession::EndForGood() {
    m_lendGrace.stop();
    StopClock();
    StopScreenKeeper();
    StopPanelPoll();
    m_record.connected = 0;
    CloseLink();
    m_record.closing = true;
}

void DeviceSession::Notify(SessionNotice notice) {
    emit m_notices.Notice(notice);
}

// ---------------------------------------------------------------- what the windows change

bool DeviceSession::IdentifyAs(const QByteArray& modelName) {
    m_record.SetModelName(modelName);
    return IdentifyModel();
}

void DeviceSession::StoreMirror(std::uint8_t code, int value) {
    if (std::atomic<std::int32_t>* mirror = m_record.Mirror(code)) mirror->store(value);
}

void DeviceSession::SetSaveType(std::int16_t saveType) {
    m_record.saveType = saveType;
}

void DeviceSession::ForgetStatusError() {
    m_record.statusError = proto::kNoError;
}

void DeviceSession::ForgetColourProhibition() {
    // No board's answer: whatever comes next differs from it.
    m_record.colourProhibition = -1;
}

void DeviceSession::SetTestScanRunning(bool running) {
    if (running) {
        m_t30BeforeTestScan = m_record.isT30;
        m_record.isT30 = false;
    } else {
        m_record.isT30 = m_t30BeforeTestScan;
    }
}

}  // namespace deskmate::device
