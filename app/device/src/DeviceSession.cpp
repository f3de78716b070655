#include "device/DeviceSession.h"

#include <QEvent>
#include <atomic>

#include "device/AppEvent.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::device {

namespace {

using namespace std::chrono_literals;
namespace proto = protocol;

std::atomic<DeviceSession*> s_session{nullptr};

constexpr auto kAttachSettle = 500ms;  // before the first query
constexpr auto kDetachWait = 500ms;    // for a removal to show after a failed write
constexpr auto kPageSettle = 500ms;    // before asking again for the page
constexpr auto kTrayAttemptWait = 50ms;
constexpr auto kStep = platform::Waiter::kStep;

bool IsPageMoveState(std::uint8_t state) {
    return state == 6 || state == 22 || state == 29;
}

}  // namespace

DeviceSession::DeviceSession(TransportApi transport, SessionTexts texts, QObject* target,
                             platform::Dialogs& dialogs, platform::Waiter& waiter, QObject* parent)
    : QObject(parent),
      m_transport(transport),
      m_texts(std::move(texts)),
      m_target(target),
      m_dialogs(dialogs),
      m_waiter(waiter) {
    s_session = this;
    SetIntervals(SessionIntervals{});
    m_settingsRetry.setSingleShot(true);
    m_identificationRetry.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, [this] { emit m_settings.ClockTick(); });
    connect(&m_settingsRetry, &QTimer::timeout, this, [this] { emit m_settings.RetryApply(); });
    connect(&m_identificationRetry, &QTimer::timeout, this, [this] { FirstQueries(); });
    connect(&m_screenKeeper, &QTimer::timeout, this, [this] { emit m_panel.KeeperTick(); });
    connect(&m_panelPoll, &QTimer::timeout, this, [this] { PanelPollTick(); });
}

DeviceSession::~DeviceSession() {
    DeviceSession* self = this;
    s_session.compare_exchange_strong(self, nullptr);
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
}

// ---------------------------------------------------------------- link

int DeviceSession::OpenLink() {
    if (!m_transport.init || !m_transport.open) return 1;
    int result = m_transport.init(&AttachThunk, &DetachThunk);
    if (result != 0) return result;
    return m_transport.open(proto::kVendorId, proto::kProductId);
}

void DeviceSession::CloseLink() {
    m_record.connected = 0;
    if (m_listening && m_transport.closeListen) m_transport.closeListen();
    m_listening = false;
    if (m_transport.close) m_transport.close();
    if (m_transport.unInit) m_transport.unInit();
}

bool DeviceSession::Send(std::span<const std::uint8_t> packet, RetryKind kind) {
    if (!Connected()) return true;
    const int result = m_transport.write(packet.data(), static_cast<std::uint32_t>(packet.size()),
                                         kWriteTimeoutMs, &ProgressThunk);
    if (result == 0) return true;

    if (kind != RetryKind::None && m_record.retryArmed == 0) {
        m_record.retryArmed = 1;
        if (kind == RetryKind::Settings) {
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
        Message(m_texts.msgWriteErr);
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

// ---------------------------------------------------------------- transport callbacks

void DeviceSession::AttachThunk() {
    if (DeviceSession* session = s_session.load()) session->OnAttach();
}

void DeviceSession::DetachThunk() {
    if (DeviceSession* session = s_session.load()) session->OnDetach();
}

void DeviceSession::DataThunk(unsigned char* data, uint32_t count) {
    if (DeviceSession* session = s_session.load()) session->OnPacket({data, count});
}

void DeviceSession::ProgressThunk(int32_t percent) {
    if (DeviceSession* session = s_session.load()) session->OnProgress(percent);
}

void DeviceSession::OnAttach() {
    Post(kEventAttach);
}

void DeviceSession::OnDetach() {
    Post(UM_BOARD_GONE);
}

void DeviceSession::OnProgress(int percent) {
    if (m_record.firmwareTransferRunning) {
        emit m_firmware.Bar(percent);
    } else if (m_record.headerFooterTransferRunning) {
        emit m_transfers.HeaderFooterBar(percent);
    }
}

void DeviceSession::OnPacket(std::span<const std::uint8_t> transfer) {
    proto::PacketView packet;
    if (proto::CheckPacket(transfer, &packet) != proto::PacketCheck::Good) {
        Post(UM_BAD_PACKET);
        return;
    }
    const std::uint32_t n = packet.length;
    const std::uint8_t p0 = packet.Param(0);
    const bool isValue = n == 2 && !proto::IsSpecialValue(p0);
    const std::uint8_t code = packet.code;

    switch (code) {
        case 1:
            if (n == 2 && p0 == proto::kReplyRefused) {
                Post(UM_UPDATE_MODE);
            } else if (n > 2) {
                // The name starts at P15 and is NUL-terminated; never read past the packet.
                QByteArray name;
                for (std::size_t i = 15; i < packet.params.size() && packet.params[i] != 0; ++i) {
                    name.append(static_cast<char>(packet.params[i]));
                }
                m_record.SetModelName(name);
                m_record.modelCode = p0;
                Post(UM_MODEL_REPORTED);
            }
            break;
        case 2:
            if (n > 2) {
                auto text = [&](std::size_t from, std::size_t to) {
                    QByteArray out;
                    for (std::size_t i = from; i < to && i < packet.params.size(); ++i) {
                        if (packet.params[i] == 0) break;
                        out.append(static_cast<char>(packet.params[i]));
                    }
                    return out;
                };
                m_record.SetVersions(text(0, 7), text(7, packet.params.size()));
            }
            break;
        case 10: {
            const std::uint8_t state = p0;
            m_record.boardState = state;
            if (m_record.isR35) {
                m_record.currentPage = packet.Param(6);
                m_record.destinationPage = packet.Param(8);
                Post(UM_PAGE_STATUS);
            }
            const proto::StateReaction reaction = proto::ReactionToState(state);
            if (reaction == proto::StateReaction::LeaveFlags) break;
            m_record.busy = reaction == proto::StateReaction::Busy;
            m_record.operationInProgress = reaction == proto::StateReaction::OperationInProgress;
            m_record.ready = reaction == proto::StateReaction::Ready;
            if (reaction == proto::StateReaction::Busy && m_texts.serviceMode) {
                Post(UM_QUERY_CERTIFICATION);
            }
            // The header/footer transfer button follows every state that moves the flags.
            PostReplyUi(code, packet.params);
            break;
        }
        case 13:
            if (p0 == proto::kReplyRefused) PostReplyUi(code, packet.params);
            break;
        case 14:
            if (isValue) {
                if (m_record.colourMode.exchange(p0) != p0) Post(UM_COLOUR_CHANGED, p0);
            }
            break;
        case 15:
            if (isValue) {
                if (m_record.density.exchange(p0) != p0) Post(UM_DENSITY_CHANGED, p0);
            }
            break;
        case 16:
            if (isValue) {
                m_record.imageFileType = p0;
                m_record.saveType = p0 == 1 ? kSaveTypePng : p0 == 2 ? kSaveTypePdf : kSaveTypeJpeg;
            }
            break;
        case 17:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 33:
        case 36:
        case 39:
        case 42:
            if (isValue) m_record.Mirror(code)->store(p0);
            break;
        case 18:
            if (n > 2 && !proto::IsSpecialValue(p0)) {
                m_record.year = static_cast<std::int16_t>(p0 | packet.Param(1) << 8);
                m_record.month = packet.Param(2);
                m_record.day = packet.Param(3);
                m_record.hour = packet.Param(4);
                m_record.minute = packet.Param(5);
                PostReplyUi(code, packet.params);
            }
            break;
        case 24:
            if (n == 2) m_record.firmwareStartAnswer = p0 == proto::kReplyRefused ? 1 : 2;
            break;
        case 28:
            if (n == 3) PostReplyUi(code, packet.params);
            break;
        case 29:
            m_record.SetSecurityReadback({transfer.begin(), transfer.end()});
            Post(UM_SECURITY_READBACK);
            break;
        case 34:
            if (n == 4) PostReplyUi(code, packet.params);
            break;
        case 35:
            if (isValue && p0 <= 1) PostReplyUi(code, packet.params);
            break;
        case 40:
            if (n == 2) Post(UM_BLOCK_RESULT, static_cast<std::int8_t>(p0));
            break;
        case 41:
            if (n == 9 && !proto::IsSpecialValue(p0)) {
                for (std::size_t i = 0; i < 4; ++i) {
                    m_record.captureBands[i] = proto::ReadLe16(packet.params.data() + 2 * i);
                }
            }
            break;
        case 43:
            if (isValue) {
                if (m_record.colourProhibition.exchange(p0) != p0) {
                    Post(UM_COLOUR_PROHIBITION, p0);
                }
            }
            break;
        case 44:
            if (isValue) PostReplyUi(code, packet.params);
            break;
        case 77:
            if (n == 2) PostReplyUi(code, packet.params);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
        case 25:
        case 26:
        case 27:
        case 30:
        case 31:
        case 32:
        case 38:
            break;
        default:
            // 0, 37, 45 to 76, 78 to 255: answers that end a service action.
            PostReplyUi(code, packet.params);
            break;
    }
}

void DeviceSession::Post(int type, std::int64_t wParam, std::vector<std::uint8_t> payload) {
    PostAppEvent(m_target, type, wParam, std::move(payload));
}

void DeviceSession::PostReplyUi(std::uint8_t code, std::span<const std::uint8_t> params) {
    Post(kEventReplyUi, code, {params.begin(), params.end()});
}

// ---------------------------------------------------------------- window procedure

bool DeviceSession::Dispatch(QEvent* event) {
    const int type = static_cast<int>(event->type());
    if (!IsApplicationMessage(type) && type != kEventAttach && type != kEventReplyUi) {
        return false;
    }
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    const std::int64_t wParam = appEvent ? appEvent->WParam() : 0;
    switch (type) {
        case UM_START:
            HandleStart();
            break;
        case kEventAttach:
            HandleAttach();
            break;
        case kEventReplyUi:
            if (appEvent) HandleReplyUi(static_cast<std::uint8_t>(wParam), appEvent->Payload());
            break;
        case UM_MODEL_REPORTED:
            if (IdentifyModel()) SettingsQueries();
            break;
        case UM_SECURITY_READBACK:
            emit m_security.Readback();
            break;
        case UM_BOARD_GONE:
            HandleBoardGone();
            break;
        case UM_SHOW_PANEL:
            HandleShowPanel();
            break;
        case UM_RELEASE_DEVICE:
            CloseLink();
            m_record.closing = true;
            emit m_link.Ended();
            break;
        case UM_QUERY_CERTIFICATION:
            QueryCertification();
            break;
        case UM_PAGE_STATUS:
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
            HandleColourProhibition(static_cast<int>(wParam));
            break;
        case UM_BLOCK_RESULT:
            if (wParam == -16) emit m_security.BlockResult(1);
            if (wParam == -1) emit m_security.BlockResult(2);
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
    bool trayShown = false;
    for (int attempt = 0; attempt < m_trayAttempts; ++attempt) {
        if (m_showTray()) {
            trayShown = true;
            break;
        }
        m_waiter.Pumping(kTrayAttemptWait);
    }
    // Without a tray the application would be unreachable; it stays as a normal window.
    if (!trayShown) emit m_link.NoTray();

    if (OpenLink() != 0) {
        Message(m_texts.msgUsbOpenErr);
        CloseLink();
        m_record.closing = true;
        emit m_link.Ended();
    }
}

void DeviceSession::HandleAttach() {
    m_record.retryArmed = 0;
    m_identificationRetry.stop();
    emit m_panel.ButtonsEnabled(false);
    // A listener of the previous attach ended with the removal; join it before starting anew.
    if (m_listening && m_transport.closeListen) m_transport.closeListen();
    m_listening = false;
    if (m_transport.listen(&DataThunk) != 0) {
        Message(m_texts.msgUsbOpenErr);
        m_record.connected = 0;
        emit m_panel.ButtonsEnabled(true);
        return;
    }
    m_listening = true;
    // The board needs a moment after arrival before it answers.
    m_waiter.Pumping(kAttachSettle);
    emit m_link.Attached();
    m_record.connected = 1;
    FirstQueries();
}

void DeviceSession::FirstQueries() {
    m_identificationRetry.stop();
    bool ok = Query(14, RetryKind::Identification);
    m_waiter.Pumping(kStep);
    if (ok) {
        ok = Query(17, RetryKind::Identification);
        m_waiter.Pumping(kStep);
    }
    if (ok) ok = Query(1, RetryKind::Identification);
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
    bool ok = Query(2, kKind);
    for (std::uint8_t code : {15, 21, 20, 19, 22, 16, 33, 18}) {
        if (ok) ok = Query(code, kKind);
    }
    m_waiter.Pumping(kStep);
    if (ok && m_texts.serviceMode) {
        ok = Query(35, kKind);
        m_waiter.Pumping(kStep);
    }
    if (ok) ok = Query(23, kKind);
    m_waiter.Pumping(kStep);
    if (!m_record.isV8) {
        for (std::uint8_t code : {36, 42, 39, 43}) {
            if (ok) ok = Query(code, kKind);
        }
    }
    m_waiter.Pumping(kStep);
    if (ok) ok = Query(10, kKind);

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
    for (std::uint8_t code : {36, 42, 39, 20, 22, 16, 18}) {
        if (!ok) break;
        ok = Query(code, RetryKind::None);
        m_waiter.Polling(kStep);
    }
    m_waiter.Pump();
    if (ok) Query(23, RetryKind::None);
}

void DeviceSession::QueryCertification() {
    Query(35, RetryKind::None);
}

void DeviceSession::AskPageStatus() {
    Post(UM_PAGE_STATUS);
}

void DeviceSession::HandleBoardGone() {
    m_record.connected = 0;
    StopPanelPoll();
    StopScreenKeeper();
    emit m_link.Gone();
    emit m_panel.MarkersOff();
    if (m_record.firmwareTransferRunning || m_record.headerFooterTransferRunning) {
        Message(m_texts.msgDetatchErr);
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
        Query(10, RetryKind::Identification);
        m_waiter.Pump();
    } else if (state == protocol::kStateStandby) {
        m_record.pageMoving = false;
        if (m_record.currentPage == 0) m_record.currentPage = 1;
        emit m_panel.PageStatus(m_record.currentPage, m_record.destinationPage, false);
        m_waiter.Pumping(kPageSettle);
        if (m_record.currentPage != m_record.destinationPage) Query(10, RetryKind::Identification);
    } else {
        m_record.pageMoving = false;
        emit m_panel.PageStatus(m_record.currentPage, m_record.destinationPage, false);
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
    Message(m_texts.msgCmdErr);
    emit m_panel.ButtonsEnabled(true);
    if (Connected()) Post(UM_BOARD_GONE);
}

void DeviceSession::HandleReplyUi(std::uint8_t code, const std::vector<std::uint8_t>& params) {
    auto param = [&](std::size_t i) -> int { return i < params.size() ? params[i] : 0; };
    switch (code) {
        case 10:
            emit m_transfers.HeaderFooterReady(param(0) == protocol::kStateStandby);
            break;
        case 13:
            Message(m_texts.msgModeErr);
            break;
        case 18:
            emit m_settings.BoardDateTime(param(0) | param(1) << 8, param(2), param(3), param(4),
                                          param(5));
            break;
        case 28:
            emit m_firmware.Progress(param(0), param(1));
            m_waiter.Pump();
            if (param(0) == 3 && param(1) == 100) m_record.firmwareTransferRunning = 0;
            break;
        case 34:
            emit m_staff.ShippingValue(param(0) + 256 * param(1));
            break;
        case 35:
            emit m_security.CertificationStatus(param(0) == 1);
            break;
        case 44:
            emit m_staff.FactoryFlag(param(0) != 0);
            break;
        case 77:
            if (m_confirmationRun) {
                if (param(0) != protocol::kReplyAccepted) Message(m_texts.msgModeErr);
            } else if (!protocol::IsSpecialValue(static_cast<std::uint8_t>(param(0)))) {
                m_record.inspectionValue = static_cast<std::uint8_t>(param(0));
            }
            break;
        default:
            emit m_settings.ServiceAnswered();
            break;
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
    if (Connected()) written = Query(14, RetryKind::None);
    m_waiter.Pumping(kStep);
    if (written || Connected()) written = Query(15, RetryKind::None);
    m_waiter.Pumping(kStep);
    if (written) Query(43, RetryKind::Identification);
}

void DeviceSession::Suspend() {
    if (!Connected()) return;
    if (m_listening && m_transport.closeListen) m_transport.closeListen();
    m_listening = false;
    StopScreenKeeper();
    StopPanelPoll();
}

void DeviceSession::Resume() {
    if (!Connected()) return;
    if (m_transport.listen(&DataThunk) != 0) {
        m_record.connected = 0;
        emit m_panel.ButtonsEnabled(true);
        return;
    }
    m_listening = true;
    StartPanelPoll();
    StartScreenKeeper();
}

void DeviceSession::EndForGood() {
    StopClock();
    StopScreenKeeper();
    StopPanelPoll();
    m_record.connected = 0;
    CloseLink();
    m_record.closing = true;
}

void DeviceSession::Message(const QString& text) {
    m_dialogs.Message(text, m_texts.msgConfirmation);
}

}  // namespace deskmate::device
