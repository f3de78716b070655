#include "twain/BoardConversation.h"

#include <tovel.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/EventLoopWaiter.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ErrorCodes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"

namespace deskmate::twain {
namespace {

using protocol::Code;
using protocol::ToByte;

constexpr std::uint32_t kDrainBytes = 256;
constexpr std::uint32_t kDrainTimeoutMs = 10;
constexpr std::uint8_t kStopKey = 0;
constexpr std::size_t kMaxParams = protocol::kMaxInTransfer - 5 - 1;  // code + parameters: 4091
constexpr std::size_t kModelNameOffset = 15;
constexpr std::size_t kModelNameMax = 9;
constexpr std::size_t kVersionMax = 6;
constexpr auto kSettleBeforeClose = std::chrono::milliseconds(100);

// Tovel's notifications carry no context: the one conversation they belong to. Held while a
// handler runs, so that a conversation being destroyed waits for a handler in progress.
std::mutex g_activeMutex;
BoardConversation* g_active = nullptr;

// Tovel runs no events of ours: after every chunk the window's events are served here, on the
// host's GUI thread, so the acquisition window stays alive while a packet goes out.
void PumpBetweenChunks(std::int32_t) {
    if (QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread()) {
        platform::PumpEvents();
    }
}

std::string NulTerminated(const std::vector<std::uint8_t>& params, std::size_t offset,
                          std::size_t max) {
    std::string text;
    for (std::size_t i = offset; i < params.size() && text.size() < max && params[i] != 0; ++i) {
        text.push_back(static_cast<char>(params[i]));
    }
    return text;
}

std::uint8_t Param(const std::vector<std::uint8_t>& params, std::size_t i) {
    return i < params.size() ? params[i] : 0;
}

}  // namespace

BoardConversation::BoardConversation(AcquisitionHost& host, ConversationView& view,
                                     const LanguageTexts& texts)
    : m_host(host), m_view(view), m_texts(texts), m_model(host.Model()), m_assembler(m_model) {
    m_poll.setInterval(kPollMs);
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
    std::this_thread::sleep_for(kSettleBeforeClose);
    {
        std::lock_guard lock(g_activeMutex);
        if (g_active == this) g_active = nullptr;
    }
    tovelCloseListen();
    tovelClose();
    tovelUnInit();
}

void BoardConversation::Start() {
    {
        std::lock_guard lock(g_activeMutex);
        g_active = this;
    }
    m_statusText.clear();
    m_connect.start();
    if (tovelInit(&OnAttach, &OnDetach) != 0) {
        m_view.ShowMessage("Initial Faild", true);
        return;
    }
    // Marked before the board can arrive: a board already plugged in is reported at once.
    m_linkOpened = true;
    if (tovelOpen(protocol::kVendorId, protocol::kProductId) != 0) {
        m_linkOpened = false;
        m_view.ShowMessage("Open Faild", true);
    }
}

template <typename F>
void BoardConversation::Post(F effect) {
    QMetaObject::invokeMethod(&m_context, std::move(effect), Qt::QueuedConnection);
}

void BoardConversation::OnAttach() {
    std::lock_guard lock(g_activeMutex);
    if (g_active != nullptr) g_active->Post([c = g_active] { c->HandleAttach(); });
}

void BoardConversation::OnDetach() {
    std::lock_guard lock(g_activeMutex);
    if (g_active != nullptr) g_active->Post([c = g_active] { c->HandleDetach(); });
}

void BoardConversation::OnData(unsigned char* data, std::uint32_t count) {
    std::lock_guard lock(g_activeMutex);
    if (g_active != nullptr) g_active->Receive(std::span<const std::uint8_t>(data, count));
}

// ---- listening thread ----

void BoardConversation::Receive(std::span<const std::uint8_t> transfer) {
    if (m_assembler.Receiving()) {
        m_lastImageActivity = std::chrono::steady_clock::now();
        Report(m_assembler.Append(transfer));
        return;
    }
    if (transfer.size() <= protocol::kFrameOverhead) {
        Post([this] { ReportBadPacket(); });
        return;
    }
    const std::uint8_t code = transfer[5];
    if (code == ToByte(Code::SendImage)) {
        m_lastImageActivity = std::chrono::steady_clock::now();
        m_lastProgressPosted = -1;
        ImageAssembler::Step step = m_assembler.Begin(transfer);
        if (step.outcome == ImageAssembler::Outcome::Receiving) {
            Post([this] { HandleImageStarted(); });
        }
        Report(std::move(step));
        return;
    }
    if (protocol::PacketChecksum(transfer) != transfer[4]) {
        Post([this] { ReportBadPacket(); });
        return;
    }
    // Only the parameters the length field claims and the transfer carries.
    const std::size_t n = protocol::ReadLe32(transfer.data());
    const std::size_t available = transfer.size() - 6;
    const std::size_t count = std::min({available, n > 0 ? n - 1 : 0, kMaxParams});
    std::vector<std::uint8_t> params(transfer.begin() + 6, transfer.begin() + 6 + count);
    Post([this, code, params = std::move(params)] { HandleReply(code, params); });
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
    m_retryUsed = false;
    // Whatever the board still had queued from an earlier conversation.
    std::uint8_t drain[kDrainBytes];
    std::uint32_t drained = 0;
    tovelRead(drain, kDrainBytes, &drained, kDrainTimeoutMs);
    if (tovelListen(&OnData) != 0) return;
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
    if (Param(params, 0) == protocol::kReplyRefused) {
        // Firmware-update mode: the status poll reports it.
        m_poll.start();
        return;
    }
    m_modelCode = Param(params, 0);
    m_modelGroup = m_modelCode == 0x35 || m_modelCode == 0x53 || m_modelCode == 0x73;
    m_deviceValues.assign(params.begin() + std::min<std::size_t>(1, params.size()),
                          params.begin() + std::min<std::size_t>(14, params.size()));
    m_modelName = NulTerminated(params, kModelNameOffset, kModelNameMax);
    m_rotatedLayout = m_model.v8 && Param(params, 14) == 1;
    m_assembler.SetBoard(m_modelCode, m_rotatedLayout);
    QueueCommand(ToByte(Code::Versions));
    Send();
}

void BoardConversation::HandleVersions(const std::vector<std::uint8_t>& params) {
    m_poll.stop();
    m_version = NulTerminated(params, 0, kVersionMax);
    m_view.LayOutAndShow();
    m_poll.start();
}

void BoardConversation::HandleStatus(const std::vector<std::uint8_t>& params) {
    m_poll.stop();
    const std::uint8_t s = Param(params, 0);
    const int p = Param(params, 3);
    const std::uint8_t e = Param(params, 5);

    if (m_finished || m_errorReported) {
        RequestClose();
        return;
    }
    if (s == protocol::kStateStandby && !m_imageRequested) {
        ClearQueue();
        QueueCommand(ToByte(Code::StartScan));
        Send();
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
        QueueCommand(ToByte(Code::Key), {kStopKey});
        Send();
        m_poll.start();
    } else if (s == protocol::kStateStandby) {
        m_view.SetProgressVisible(false);
        m_view.SetCloseEnabled(false);
        m_statusText = m_texts.Text("MsgStatusStandby");
        m_poll.start();
    } else if (s == m_model.ScanningState()) {
        m_progressOn = true;
        m_view.SetProgressVisible(true);
        m_view.SetCloseEnabled(true);
        m_statusText = m_texts.Text("MsgStatusScanPC");
        m_poll.start();
    } else {
        m_progressOn = true;
        m_view.SetProgressVisible(true);
        const std::string& transferText = m_texts.Text("MsgStatusTransImage");
        if (m_statusText != transferText) {
            m_view.SetCloseEnabled(false);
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
    if (m_progressOn) ShowProgress(100);
    if (bad) {
        ReportBadPacket();
    } else if (image && !image->Empty()) {
        m_host.DeliverImage(std::move(*image));
    }
    m_progressOn = false;
    m_finished = true;
    // The next status reply asks the manager to close the source.
    if (!m_poll.isActive()) m_poll.start();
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
        if (tovelWrite(packet.data(), static_cast<std::uint32_t>(packet.size()), kWriteTimeoutMs,
                       &PumpBetweenChunks) == TOVEL_SUCCESS) {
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
        if (!m_retryUsed) {
            m_retryUsed = true;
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
    // Ended as if the cable had been pulled. The listener stops too, so that an image arriving
    // after all is not built for a source that has asked to be closed.
    m_poll.stop();
    m_connected = false;
    m_errorReported = true;
    tovelCloseListen();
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
        tovelCloseListen();
        RequestClose();
        return;
    }
    QueueCommand(ToByte(Code::Status));
    if (m_connected && !m_writing) Send();
}

void BoardConversation::ConnectTimeout() {
    m_connect.stop();
    m_view.HideWindow();
    m_view.ShowMessage(m_texts.Text("MsgUSBOpenError"));
    RequestClose();
}

void BoardConversation::CloseClicked() {
    ClearQueue();
    QueueCommand(ToByte(Code::Key), {kStopKey});
    Send();
}

void BoardConversation::ShowProgress(int percent) {
    m_view.SetProgress(percent);
    m_view.SetTitle(m_statusText + "  " + std::to_string(percent) + "% " +
                    m_texts.Text("MsgComplete"));
}

void BoardConversation::RequestClose() {
    // One request is enough; the application answers it with MSG_DISABLEDS.
    if (m_closeRequested) return;
    m_closeRequested = true;
    m_host.RequestClose();
}

}  // namespace deskmate::twain
