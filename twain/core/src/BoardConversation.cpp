#include "twain/BoardConversation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/EventLoopWaiter.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ErrorCodes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Keys.h"
#include "protocol/ModelCodes.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"

namespace deskmate::twain {
namespace {

using protocol::Code;
using protocol::ToByte;

constexpr std::uint32_t kDrainBytes = 256;
constexpr std::uint32_t kDrainTimeoutMs = 10;
constexpr auto kSettleBeforeClose = std::chrono::milliseconds(100);
// After the estimated end of the scan, for the board to change its state.
constexpr auto kScanEndMargin = std::chrono::milliseconds(10);

}  // namespace

BoardConversation::BoardConversation(AcquisitionHost& host, ConversationView& view,
                                     const LanguageTexts& texts, client::TransportApi transport)
    : m_host(host),
      m_view(view),
      m_texts(texts),
      m_model(host.Model()),
      m_client(transport, client::FrameRule::ReceivedBytes, *this),
      m_assembler(m_model) {
    m_poll.setInterval(kPollMs);
    m_poll.setSingleShot(true);
    // A coarse timer may fire a few percent early: a query meant for just after the scan's end
    // would then find the board still scanning and spend the budget.
    m_poll.setTimerType(Qt::PreciseTimer);
    m_connect.setInterval(kConnectMs);
    m_retry.setInterval(kRetryMs);
    if (const char* wait = std::getenv("DESKMATE_TWAIN_IMAGE_WAIT_MS"); wait != nullptr) {
        const int ms = std::atoi(wait);
        if (ms > 0) m_imageWaitMs = ms;
    }
    m_imageWait.setSingleShot(true);
    QObject::connect(&m_poll, &QTimer::timeout, &m_context, [this] { PollTick(); });
    QObject::connect(&m_connect, &QTimer::timeout, &m_context, [this] { ConnectTimeout(); });
    QObject::connect(&m_retry, &QTimer::timeout, &m_context, [this] { RetryTick(); });
    QObject::connect(&m_imageWait, &QTimer::timeout, &m_context, [this] { ImageWaitTick(); });
}

BoardConversation::~BoardConversation() {
    m_poll.stop();
    m_connect.stop();
    m_retry.stop();
    m_imageWait.stop();
    platform::EventLoopWaiter().Polling(kSettleBeforeClose);
    m_client.Close();
    m_loan.Return();
}

void BoardConversation::Start() {
    m_statusText.clear();
    m_connect.start();
    // The application lets go of the board at once when asked; the transport keeps trying
    // until then, well within the connection time-out.
    m_loan.Ask();
    // Marked before the board can arrive: a board already plugged in is reported at once.
    m_linkOpened = true;
    client::BoardClient::OpenStage failedAt = client::BoardClient::OpenStage::Init;
    if (m_client.Open(&failedAt) != 0) {
        m_linkOpened = false;
        m_view.ShowMessage(
            failedAt == client::BoardClient::OpenStage::Init ? "Initial Faild" : "Open Faild",
            true);
    }
}

template <typename F>
void BoardConversation::Post(F effect) {
    QMetaObject::invokeMethod(&m_context, std::move(effect), Qt::QueuedConnection);
}

// ---- notification thread ----

void BoardConversation::OnAttach() {
    Post([this] { HandleAttach(); });
}

void BoardConversation::OnDetach() {
    Post([this] { HandleDetach(); });
}

// ---- listening thread ----

bool BoardConversation::TakeTransfer(std::span<const std::uint8_t> transfer) {
    // The image packet is checked as a whole once its last transfer is in; its header transfer
    // and the data after it are the assembler's.
    if (m_assembler.Receiving()) {
        m_lastImageActivity = std::chrono::steady_clock::now();
        Report(m_assembler.Append(transfer));
        return true;
    }
    const std::optional<protocol::FrameHead> head = protocol::ReadFrameHead(transfer);
    if (!head || head->code != ToByte(Code::SendImage)) return false;
    m_lastImageActivity = std::chrono::steady_clock::now();
    m_lastProgressPosted = -1;
    ImageAssembler::Step step = m_assembler.Begin(transfer);
    if (step.outcome == ImageAssembler::Outcome::Receiving) {
        Post([this] { HandleImageStarted(); });
    }
    Report(std::move(step));
    return true;
}

void BoardConversation::OnReply(const protocol::PacketView& packet, std::span<const std::uint8_t>) {
    PostWithinBacklog(packet.params.size(), [this, code = packet.code,
                                             params = std::vector<std::uint8_t>(
                                                 packet.params.begin(), packet.params.end())] {
        HandleReply(code, params);
    });
}

void BoardConversation::OnBadPacket() {
    PostWithinBacklog(0, [this] { ReportBadPacket(); });
}

void BoardConversation::OnProgress(int /*percent*/) {
    if (QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread()) {
        platform::PumpEvents();
    }
}

template <typename F>
void BoardConversation::PostWithinBacklog(std::size_t payload, F effect) {
    switch (m_backlog.Admit(payload)) {
        case client::Backlog::Admission::Admitted:
            Post([this, payload, effect = std::move(effect)] {
                m_backlog.Release(payload);
                effect();
            });
            return;
        case client::Backlog::Admission::DroppedFirst:
            // A board flooding the link while the window is busy: what is dropped ends the
            // acquisition as a bad packet would.
            Post([this] { ReportBadPacket(); });
            return;
        case client::Backlog::Admission::Dropped:
            return;
    }
}

void BoardConversation::Report(ImageAssembler::Step step) {
    using Outcome = ImageAssembler::Outcome;
    switch (step.outcome) {
        case Outcome::Receiving:
            if (step.progress != m_lastProgressPosted) {
                m_lastProgressPosted = step.progress;
                Post([this, percent = step.progress] { HandleImageProgress(percent); });
            }
            return;
        case Outcome::Built: {
            auto image = std::make_shared<DibImage>(std::move(step.image));
            Post([this, image] { HandleImageEnd(image, false); });
            return;
        }
        case Outcome::NotBuilt:
            Post([this] { HandleImageEnd(nullptr, false); });
            return;
        case Outcome::Refused:
            Post([this] { HandleImageEnd(nullptr, true); });
            return;
        case Outcome::Dropped:
            return;
    }
}

// ---- window thread ----

void BoardConversation::HandleAttach() {
    if (!m_linkOpened) return;
    m_retry.stop();
    m_connected = false;
    m_client.ResetRetry();
    // Whatever the board still had queued from an earlier conversation.
    m_client.DiscardPending(kDrainBytes, kDrainTimeoutMs);
    if (m_client.Listen() != 0) return;
    m_connect.stop();
    m_connected = true;
    QueueCommand(ToByte(Code::DeviceInfo));
    Send();
}

void BoardConversation::HandleDetach() {
    m_poll.stop();
    m_imageWait.stop();
    m_connected = false;
    m_linkOpened = false;
    if (m_finished || m_errorReported) return;
    m_view.ShowMessage(m_texts.Text("MsgUSBlostError"));
    m_view.HideWindow();
    RequestClose();
}

void BoardConversation::HandleReply(std::uint8_t code, const std::vector<std::uint8_t>& params) {
    switch (static_cast<Code>(code)) {
        case Code::DeviceInfo:
            HandleDeviceInfo(params);
            break;
        case Code::Versions:
            HandleVersions(params);
            break;
        case Code::Status:
            HandleStatus(params);
            break;
        default:
            break;  // the key's echo and anything else carry nothing for the source
    }
}

void BoardConversation::HandleDeviceInfo(const std::vector<std::uint8_t>& params) {
    m_poll.stop();
    const protocol::DeviceInfo info = protocol::DecodeDeviceInfo(params);
    if (info.modelCode == protocol::kReplyRefused) {
        // Firmware-update mode: the status poll reports it.
        RestartPoll();
        return;
    }
    m_modelCode = info.modelCode;
    m_modelGroup = protocol::IsStandardWidthGroup(m_modelCode);
    m_deviceValues = protocol::DeviceValues(params);
    m_modelName = info.modelName;
    m_rotatedLayout = m_model.v8 && info.RotatedLayout();
    m_assembler.SetBoard(m_modelCode, m_rotatedLayout);
    QueueCommand(ToByte(Code::Versions));
    Send();
}

void BoardConversation::HandleVersions(const std::vector<std::uint8_t>& params) {
    m_poll.stop();
    m_version = protocol::DecodeVersions(params).firmware;
    m_view.LayOutAndShow();
    // The first status decides whether the scan can start: asked at once, not a period later.
    PollSoon();
}

void BoardConversation::HandleStatus(const std::vector<std::uint8_t>& params) {
    m_poll.stop();
    const protocol::Status status = protocol::DecodeStatus(params);
    const std::uint8_t s = status.state;
    const int p = status.progress;
    const std::uint8_t e = status.error;

    if (m_finished || m_errorReported) {
        RequestClose();
        return;
    }
    if (m_cancelled) {
        HandleStatusWhileCancelled(s);
        return;
    }
    bool scanStarted = false;
    if (s == protocol::kStateStandby && !m_imageRequested) {
        ClearQueue();
        QueueCommand(ToByte(Code::StartScan));
        Send();
        scanStarted = true;
        m_scanCommandAt = StatusPacer::Clock::now();
    }

    const bool expected = s == protocol::kStateBusy || s == protocol::kStateStandby ||
                          s == m_model.ScanningState() || s == m_model.TransferState();
    if (e != protocol::kNoError || !expected) {
        m_view.HideWindow();
        if (const std::string* text = m_texts.StateText(s)) m_statusText = *text;
        // In firmware-update mode the mode says more than an error code.
        if (s != protocol::kStateFirmwareUpdate && e != protocol::kNoError) {
            m_statusText = m_texts.ErrorText(e);
        }
        m_view.ShowMessage(m_statusText);
        m_errorReported = true;
        m_poll.start();
    } else if (s == protocol::kStateBusy) {
        QueueCommand(ToByte(Code::Key), {protocol::kStopKeyNumber});
        Send();
        RestartPoll();
    } else if (s == protocol::kStateStandby) {
        m_view.SetProgressVisible(false);
        m_view.SetCloseEnabled(false);
        m_statusText = m_texts.Text("MsgStatusStandby");
        // A board with nothing to scan answers the start at once: its next state is asked for
        // as soon as the budget allows.
        if (scanStarted) {
            PollSoon();
        } else {
            RestartPoll();
        }
    } else if (s == m_model.ScanningState()) {
        m_progressOn = true;
        m_view.SetProgressVisible(true);
        m_view.SetCloseEnabled(true);
        m_statusText = ScanningText();
        PollAtScanEnd(p);
    } else {
        m_progressOn = true;
        m_view.SetProgressVisible(true);
        const std::string& transferText = m_texts.Text("MsgStatusTransImage");
        if (m_statusText != transferText) {
            // Close cancels the transfer too: it takes long on a slow port, and a cancel then
            // drops what arrives.
            m_view.SetCloseEnabled(true);
            QueueCommand(ToByte(Code::SendImage));
            m_statusText = transferText;
            m_imageRequested = true;
            m_lastImageActivity = std::chrono::steady_clock::now();
            m_imageWait.start(m_imageWaitMs);
            Send();
        }
    }

    if (s != m_lastState || e != m_lastError) {
        m_lastState = s;
        m_lastError = e;
        m_view.RefreshTexts();
    }
    if (m_progressOn) ShowProgress(p);
}

void BoardConversation::HandleImageStarted() {
    m_poll.stop();
}

void BoardConversation::HandleImageProgress(int percent) {
    if (m_progressOn) ShowProgress(percent);
}

void BoardConversation::HandleImageEnd(std::shared_ptr<DibImage> image, bool bad) {
    m_imageWait.stop();
    // Too late: the acquisition has already ended with a message (the board went quiet while
    // this image was completing); a source that asked to be closed delivers nothing more.
    if (m_errorReported) return;
    if (m_cancelled) {
        // Taken to its end only to leave the link clean; the user no longer wants it.
        m_progressOn = false;
        m_finished = true;
        if (!m_poll.isActive()) m_poll.start();
        return;
    }
    if (m_progressOn) ShowProgress(100);
    if (bad) {
        ReportBadPacket();
    } else if (image && !image->Empty()) {
        m_host.DeliverImage(std::move(*image));
    }
    m_progressOn = false;
    m_finished = true;
    // The next status reply asks the manager to close the source. A poll period after the
    // image, not at once: the host first takes the image it was just told of, and a close
    // request racing that transfer could end the session with the image untaken.
    if (!m_poll.isActive()) RestartPoll();
}

void BoardConversation::ReportBadPacket() {
    if (m_errorReported) return;
    m_view.ShowMessage(m_texts.Text("MsgReceiveBadPkt"));
    m_errorReported = true;
    m_poll.start();
}

void BoardConversation::ClearQueue() {
    m_queue.Clear();
    ++m_queueClears;
}

void BoardConversation::QueueCommand(std::uint8_t code,
                                     std::initializer_list<std::uint8_t> params) {
    const std::vector<std::uint8_t> packet =
        protocol::BuildPacket(code, std::span<const std::uint8_t>(params.begin(), params.size()));
    m_queue.Put(packet);
}

void BoardConversation::Send() {
    // A write already under way (its chunk loop serves the event queue) sends this packet too.
    if (m_writing) return;
    m_writing = true;
    while (!m_queue.Empty()) {
        const std::vector<std::uint8_t> packet = m_queue.Peek();
        const std::uint64_t clears = m_queueClears;
        const client::BoardClient::SendResult result =
            m_client.Send(packet, client::RetryKind::Conversation, kWriteTimeoutMs);
        if (result == client::BoardClient::SendResult::Written ||
            result == client::BoardClient::SendResult::Queued) {
            // Between the chunks the window's events run; one of them may have emptied the
            // queue and put a new packet first, which must not be taken for the one sent.
            if (m_queueClears == clears) m_queue.Advance();
            continue;
        }
        ClearQueue();
        m_poll.stop();
        m_connect.stop();
        m_imageWait.stop();
        m_view.HideWindow();
        if (result == client::BoardClient::SendResult::RetryArmed) {
            m_retry.start();
        } else {
            EndAfterSendFailure();
        }
        break;
    }
    m_writing = false;
}

void BoardConversation::RetryTick() {
    m_retry.stop();
    Send();
    // The queue was emptied by the failure, so the retry has nothing to send: the board is not
    // listening any more, and the acquisition ends as after a second failure.
    if (!m_errorReported) EndAfterSendFailure();
}

void BoardConversation::ImageWaitTick() {
    if (m_finished || m_errorReported) return;
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - m_lastImageActivity.load())
                           .count();
    if (quiet < m_imageWaitMs) {
        m_imageWait.start(static_cast<int>(m_imageWaitMs - quiet));
        return;
    }
    if (m_cancelled) {
        // The board stopped sending what was cancelled anyway: nothing to tell the user.
        m_poll.stop();
        m_connected = false;
        m_finished = true;
        m_client.StopListening();
        RequestClose();
        return;
    }
    // Ended as if the cable had been pulled. The listener stops too, so that an image arriving
    // after all is not built for a source that has asked to be closed.
    m_poll.stop();
    m_connected = false;
    m_errorReported = true;
    m_client.StopListening();
    m_view.ShowMessage(m_texts.Text("MsgUSBlostError"));
    m_view.HideWindow();
    RequestClose();
}

void BoardConversation::EndAfterSendFailure() {
    m_connected = false;
    m_errorReported = true;
    m_view.ShowMessage(m_texts.Text("MsgSendPktError"));
    m_poll.start();
}

void BoardConversation::PollTick() {
    if (m_errorReported) {
        m_poll.stop();
        m_connect.stop();
        m_connected = false;
        m_client.StopListening();
        RequestClose();
        return;
    }
    PollSoon();
}

void BoardConversation::PollSoon() {
    const auto now = StatusPacer::Clock::now();
    if (const auto wait = m_pacer.Delay(now, StatusPacer::Duration::zero());
        wait > StatusPacer::Duration::zero()) {
        m_poll.start(wait);
        return;
    }
    m_pacer.Sent(now);
    // Armed before the write: a board that does not answer is asked again a period later, and
    // a failed write (which stops the poll) or a reply served during the write has the last word.
    m_poll.start(m_pacer.Delay(now, StatusPacer::Duration(kPollMs)));
    QueueCommand(ToByte(Code::Status));
    if (m_connected && !m_writing) Send();
}

void BoardConversation::RestartPoll() {
    m_poll.start(kPollMs);
}

void BoardConversation::PollAtScanEnd(int percent) {
    const auto now = StatusPacer::Clock::now();
    auto wanted = StatusPacer::Duration(kPollMs);
    const auto elapsed = std::chrono::duration_cast<StatusPacer::Duration>(now - m_scanCommandAt);
    if (const auto remaining = StatusPacer::ScanRemaining(elapsed, percent)) {
        // The reply's own way back is in the elapsed time already: a little after the end.
        wanted = std::min(wanted, *remaining + kScanEndMargin);
    }
    m_poll.start(m_pacer.Delay(now, wanted));
}

void BoardConversation::ConnectTimeout() {
    m_connect.stop();
    m_view.HideWindow();
    m_view.ShowMessage(m_texts.Text("MsgUSBOpenError"));
    RequestClose();
}

void BoardConversation::CloseClicked() {
    if (m_cancelled || m_finished || m_errorReported) return;
    m_cancelled = true;
    m_progressOn = false;
    m_view.SetCloseEnabled(false);
    m_statusText = m_texts.Text("MsgStatusCancel");
    m_view.ShowStatus(m_statusText);
    if (m_imageRequested) {
        // The board has scanned and is sending: it cannot take back what is on its way, and a
        // stop now would only cut the packet short. HandleImageEnd drops it.
        return;
    }
    ClearQueue();
    QueueCommand(ToByte(Code::Key), {protocol::kStopKeyNumber});
    Send();
    if (m_connected && !m_poll.isActive()) m_poll.start();
}

void BoardConversation::HandleStatusWhileCancelled(std::uint8_t state) {
    if (state == protocol::kStateStandby && !m_imageRequested) {
        m_finished = true;
        RequestClose();
        return;
    }
    // A status asked before the stop key, or a board that stops slowly: ask again.
    if (state == protocol::kStateBusy) {
        QueueCommand(ToByte(Code::Key), {protocol::kStopKeyNumber});
        Send();
    }
    m_poll.start();
}

std::string BoardConversation::ScanningText() const {
    const std::string& text = m_texts.Text("MsgStatusScanModel");
    const std::size_t at = text.find("%1");
    if (m_modelName.empty() || at == std::string::npos) return m_texts.Text("MsgStatusScanPC");
    return std::string(text).replace(at, 2, m_modelName);
}

void BoardConversation::ShowProgress(int percent) {
    m_view.SetProgress(percent);
    m_view.ShowStatus(m_statusText + "  " + std::to_string(percent) + "% " +
                      m_texts.Text("MsgComplete"));
}

void BoardConversation::RequestClose() {
    // One request is enough; the application answers it with MSG_DISABLEDS.
    if (m_closeRequested) return;
    m_closeRequested = true;
    m_host.RequestClose();
}

}  // namespace deskmate::twain
