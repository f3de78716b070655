#include "device/DeviceSession.h"

#include <QEvent>
#include <atomic>

#include "device/AppEvent.h"
#include "platform/WaitPumping.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::device {

namespace {

using platform::PumpEvents;
using platform::WaitPumping;
namespace proto = protocol;

std::atomic<DeviceSession*> s_session{nullptr};

constexpr int kClockMs = 1000;
constexpr int kSettingsRetryMs = 300;
constexpr int kIdentificationRetryMs = 1000;
constexpr int kScreenKeeperMs = 1000;
constexpr int kPanelPollMs = 500;
constexpr int kAttachSettleSteps = 50;    // 500 ms before the first query
constexpr int kDetachWaitSteps = 50;      // 500 ms for a removal to show after a failed write
constexpr int kPageSettleSteps = 50;      // 500 ms before asking again for the page
constexpr int kTrayAttemptWaitSteps = 5;  // 50 ms between attempts at the tray icon

// One 10 ms pause without running events.
void Sleep10() {
    platform::WaitPolling(1, [] { return false; });
}

bool IsPageMoveState(std::uint8_t state) {
    return state == 6 || state == 22 || state == 29;
}

}  // namespace

DeviceSession::DeviceSession(TransportApi transport, SessionTexts texts, QObject* target,
                             SessionHost& host, platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent),
      m_transport(transport),
      m_texts(std::move(texts)),
      m_target(target),
      m_host(host),
      m_dialogs(dialogs) {
    s_session = this;
    m_clock.setInterval(kClockMs);
    m_settingsRetry.setInterval(kSettingsRetryMs);
    m_settingsRetry.setSingleShot(true);
    m_identificationRetry.setInterval(kIdentificationRetryMs);
    m_identificationRetry.setSingleShot(true);
    m_screenKeeper.setInterval(kScreenKeeperMs);
    m_panelPoll.setInterval(kPanelPollMs);
    connect(&m_clock, &QTimer::timeout, this, [this] { m_host.ClockTick(); });
    connect(&m_settingsRetry, &QTimer::timeout, this, [this] { m_host.RunSettingsApply(); });
    connect(&m_identificationRetry, &QTimer::timeout, this, [this] { FirstQueries(); });
    connect(&m_screenKeeper, &QTimer::timeout, this, [this] { m_host.PanelKeeperTick(); });
    connect(&m_panelPoll, &QTimer::timeout, this, [this] { PanelPollTick(); });
}

DeviceSession::~DeviceSession() {
    DeviceSession* self = this;
    s_session.compare_exchange_strong(self, nullptr);
}

void DeviceSession::SetTrayAttempts(int attempts) {
    m_trayAttempts = attempts;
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
    const bool gone = WaitPumping(kDetachWaitSteps, [this] { return !Connected(); });
    if (!gone) {
        StopScreenKeeper();
        StopPanelPoll();
        Message(m_texts.msgWriteErr);
        m_host.MarkersOff();
    }
    m_record.connected = 0;
    m_host.SettingsCloseEnabled();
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
    // Runs on the GUI thread after every 64-byte chunk: the windows' events are served here so
    // that they stay alive (and show the bar) while a firmware or header/footer block goes out.
    PumpEvents();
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
        m_host.FirmwareBar(percent);
    } else if (m_record.headerFooterTransferRunning) {
        m_host.HeaderFooterBar(percent);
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
            m_record.statusError = packet.Param(5);
            if (m_record.isR35) {
                m_record.currentPage = packet.Param(6);
                m_record.pageP7 = packet.Param(7);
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
            m_host.CompareSecurityReadback();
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
            m_host.CloseMainWindow();
            break;
        case UM_QUERY_CERTIFICATION:
            QueryCertification();
            break;
        case UM_PAGE_STATUS:
            HandlePageStatus();
            break;
        case UM_UPDATE_MODE:
            m_host.ShowUpdateMode();
            break;
        case UM_COLOUR_CHANGED:
            m_host.ColourChanged(static_cast<int>(wParam));
            break;
        case UM_DENSITY_CHANGED:
            m_host.DensityChanged(static_cast<int>(wParam));
            break;
        case UM_COLOUR_PROHIBITION:
            HandleColourProhibition(static_cast<int>(wParam));
            break;
        case UM_BLOCK_RESULT:
            if (wParam == -16) m_host.BlockResult(1);
            if (wParam == -1) m_host.BlockResult(2);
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
    m_host.OnStart();
    bool trayShown = false;
    for (int attempt = 0; attempt < m_trayAttempts; ++attempt) {
        if (m_host.ShowTrayIcon()) {
            trayShown = true;
            break;
        }
        WaitPumping(kTrayAttemptWaitSteps);
    }
    // Without a tray the application would be unreachable; it stays as a normal window.
    if (!trayShown) m_host.UseWithoutTray();

    if (OpenLink() != 0) {
        Message(m_texts.msgUsbOpenErr);
        CloseLink();
        m_record.closing = true;
        m_host.CloseMainWindow();
    }
}

void DeviceSession::HandleAttach() {
    m_record.retryArmed = 0;
    m_identificationRetry.stop();
    m_host.PanelButtons(false);
    // A listener of the previous attach ended with the removal; join it before starting anew.
    if (m_listening && m_transport.closeListen) m_transport.closeListen();
    m_listening = false;
    if (m_transport.listen(&DataThunk) != 0) {
        Message(m_texts.msgUsbOpenErr);
        m_record.connected = 0;
        m_host.PanelButtons(true);
        return;
    }
    m_listening = true;
    // The board needs a moment after arrival before it answers.
    WaitPumping(kAttachSettleSteps);
    m_host.RefreshFirmwarePage();
    m_record.connected = 1;
    FirstQueries();
}

void DeviceSession::FirstQueries() {
    m_identificationRetry.stop();
    bool ok = Query(14, RetryKind::Identification);
    WaitPumping(1);
    if (ok) {
        ok = Query(17, RetryKind::Identification);
        WaitPumping(1);
    }
    if (ok) ok = Query(1, RetryKind::Identification);
    // A failure that armed the retry keeps the session: the retry asks again in a second.
    if (!ok && !m_identificationRetry.isActive()) {
        m_record.connected = 0;
        m_host.PanelButtons(true);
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
    m_host.SetDeviceLabel(identity.deviceLabel);
    m_host.ApplyLayout(identity.model);
    return true;
}

void DeviceSession::SettingsQueries() {
    constexpr RetryKind kKind = RetryKind::Identification;
    bool ok = Query(2, kKind);
    for (std::uint8_t code : {15, 21, 20, 19, 22, 16, 33, 18}) {
        if (ok) ok = Query(code, kKind);
    }
    WaitPumping(1);
    if (ok && m_texts.serviceMode) {
        ok = Query(35, kKind);
        WaitPumping(1);
    }
    if (ok) ok = Query(23, kKind);
    WaitPumping(1);
    if (!m_record.isV8) {
        for (std::uint8_t code : {36, 42, 39, 43}) {
            if (ok) ok = Query(code, kKind);
        }
    }
    WaitPumping(1);
    if (ok) ok = Query(10, kKind);

    if (ok) {
        // The board went away while we asked; the next identification turns the buttons on.
        if (!Connected()) return;
        m_host.ShowPanelIdentified();
        StartPanelPoll();
        m_host.PanelButtons(true);
    } else if (!m_identificationRetry.isActive()) {
        m_record.connected = 0;
        m_host.PanelButtons(true);
    }
}

void DeviceSession::SettingsRefresh() {
    if (m_record.isV8) return;
    bool ok = true;
    for (std::uint8_t code : {36, 42, 39, 20, 22, 16, 18}) {
        if (!ok) break;
        ok = Query(code, RetryKind::None);
        Sleep10();
    }
    PumpEvents();
    if (ok) Query(23, RetryKind::None);
}

void DeviceSession::QueryCertification() {
    Query(35, RetryKind::None);
}

void DeviceSession::HandleBoardGone() {
    m_record.connected = 0;
    StopPanelPoll();
    StopScreenKeeper();
    m_host.BoardGoneSettings();
    m_host.MarkersOff();
    if (m_record.firmwareTransferRunning || m_record.headerFooterTransferRunning) {
        Message(m_texts.msgDetatchErr);
        m_record.firmwareTransferRunning = 0;
        m_record.headerFooterTransferRunning = 0;
    }
    m_host.HidePanelIfAlone();
}

void DeviceSession::HandleShowPanel() {
    const bool connected = Connected();
    if (connected) {
        StartPanelPoll();
        StartScreenKeeper();
    }
    m_host.ShowPanelRequested(connected);
}

void DeviceSession::HandlePageStatus() {
    const std::uint8_t state = m_record.boardState;
    if (IsPageMoveState(state)) {
        m_record.pageMoving = true;
        m_host.ShowPage(m_record.currentPage, m_record.destinationPage, true);
        Query(10, RetryKind::Identification);
        PumpEvents();
    } else if (state == protocol::kStateStandby) {
        m_record.pageMoving = false;
        if (m_record.currentPage == 0) m_record.currentPage = 1;
        m_host.ShowPage(m_record.currentPage, m_record.destinationPage, false);
        WaitPumping(kPageSettleSteps);
        if (m_record.currentPage != m_record.destinationPage) Query(10, RetryKind::Identification);
    } else {
        m_record.pageMoving = false;
        m_host.ShowPage(m_record.currentPage, m_record.destinationPage, false);
    }
}

void DeviceSession::HandleColourProhibition(int value) {
    if (value == 1 || value == 2) {
        m_record.colourMode = 0;
        m_host.ColourProhibition(value);
    } else if (value == 0) {
        m_host.ColourProhibition(value);
    }
    m_record.colourCapable = value != 2;
    IdentifyModel();
}

void DeviceSession::HandleBadPacket() {
    Message(m_texts.msgCmdErr);
    m_host.PanelButtons(true);
    if (Connected()) Post(UM_BOARD_GONE);
}

void DeviceSession::HandleReplyUi(std::uint8_t code, const std::vector<std::uint8_t>& params) {
    auto param = [&](std::size_t i) -> int { return i < params.size() ? params[i] : 0; };
    switch (code) {
        case 10:
            m_host.HeaderFooterTransferButton(param(0) == protocol::kStateStandby);
            break;
        case 13:
            Message(m_texts.msgModeErr);
            break;
        case 18:
            m_host.BoardDateTime(param(0) | param(1) << 8, param(2), param(3), param(4), param(5));
            break;
        case 28:
            m_host.FirmwareProgress(param(0), param(1));
            PumpEvents();
            if (param(0) == 3 && param(1) == 100) m_record.firmwareTransferRunning = 0;
            break;
        case 34:
            m_host.ShippingValue(param(0) + 256 * param(1));
            break;
        case 35:
            m_host.CertificationStatus(param(0) == 1);
            break;
        case 44:
            m_host.FactoryFlag(param(0) != 0);
            break;
        case 77:
            if (m_host.ConfirmationRunActive()) {
                if (param(0) != protocol::kReplyAccepted) Message(m_texts.msgModeErr);
            } else if (!protocol::IsSpecialValue(static_cast<std::uint8_t>(param(0)))) {
                m_record.inspectionValue = static_cast<std::uint8_t>(param(0));
            }
            break;
        default:
            m_host.EnableCloseUpdateExit();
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
    WaitPumping(1);
    bool written = false;
    if (Connected()) written = Query(14, RetryKind::None);
    WaitPumping(1);
    if (written || Connected()) written = Query(15, RetryKind::None);
    WaitPumping(1);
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
        m_host.PanelButtons(true);
        return;
    }
    m_listening = true;
    StartPanelPoll();
    StartScreenKeeper();
}

void DeviceSession::Message(const QString& text) {
    m_dialogs.Message(text, m_texts.msgConfirmation);
}

}  // namespace deskmate::device
