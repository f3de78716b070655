#include "BoardScanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BoardPresence.h"
#include "BoardStatusMap.h"
#include "DebugLog.h"
#include "client/TovelTransport.h"
#include "protocol/BoardStates.h"
#include "protocol/Codes.h"
#include "protocol/ErrorCodes.h"
#include "protocol/ModelCodes.h"
#include "protocol/Packet.h"

namespace deskmate::sane {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::Code;

// The largest image a board sends (the data sources' image buffer); a header claiming more is
// refused before anything is allocated.
constexpr std::uint32_t kMaxImageBytes = 9945088;
// A write of a short command: Tovel's time-out per 64-byte chunk, as the data sources use it.
constexpr std::uint32_t kWriteTimeoutMs = 1000;
// Replies kept for a request to find; older ones are dropped.
constexpr std::size_t kMaxReplies = 64;
// Slices of every wait, so that a cancel from a signal handler (which cannot notify the
// condition) is seen soon.
constexpr Millis kWaitSlice{20};
// The output a waiting read is woken for at the least: four of scanimage's reads, a small part
// of a sheet.
constexpr std::size_t kWakeOutputBytes = 128 * 1024;

protocol::ModelFamily FamilyOf(const std::string& name, std::uint8_t modelCode) {
    if (name.rfind("V-8", 0) == 0) return protocol::ModelFamily::V8;
    if (name.rfind("R-35", 0) == 0 || modelCode == protocol::ToByte(protocol::ModelCode::R35))
        return protocol::ModelFamily::R35;
    if (name.rfind("T-30", 0) == 0) return protocol::ModelFamily::T30;
    return protocol::ModelFamily::R30;
}

}  // namespace

BoardScanner::BoardScanner(ScannerTimings timings)
    : m_timings(timings),
      m_client(client::TovelTransport(), client::FrameRule::ReceivedBytes, *this) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

BoardScanner::~BoardScanner() {
    Disconnect();
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    if (m_wakeWrite >= 0) ::close(m_wakeWrite);
}

SANE_Status BoardScanner::Connect() {
    if (m_open) return SANE_STATUS_GOOD;
    // The application holds the board while it runs and lets go when asked; the transport
    // keeps trying until then, so the board arrives within the longer wait.
    const bool borrowing = m_loan.Ask();
    if (borrowing) DebugLog(3, "the running application was asked to lend the board");
    const Millis attachWait =
        borrowing ? std::max(m_timings.attach, Millis(platform::BoardLoan::kBorrowWait))
                  : m_timings.attach;
    client::BoardClient::OpenStage stage{};
    if (const int rc = m_client.Open(&stage); rc != 0) {
        DebugLog(1, "the transport could not be opened (%s: %d)",
                 stage == client::BoardClient::OpenStage::Init ? "init" : "open", rc);
        m_client.Close();
        m_loan.Return();
        return SANE_STATUS_IO_ERROR;
    }
    m_open = true;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, attachWait, [&] { return m_attached; });
        if (!m_attached) {
            lock.unlock();
            Disconnect();
            // A board that is there but never comes to us belongs to another program.
            if (BoardPresent()) {
                DebugLog(1, "the board is there but held by another program");
                return SANE_STATUS_DEVICE_BUSY;
            }
            DebugLog(3, "no board");
            return SANE_STATUS_INVAL;
        }
    }
    m_client.ResetRetry();
    m_client.DiscardPending(256, 10);
    if (m_client.Listen() != 0) {
        Disconnect();
        return SANE_STATUS_IO_ERROR;
    }

    const auto info = Request(Code::DeviceInfo);
    if (!info) {
        Disconnect();
        return SANE_STATUS_IO_ERROR;
    }
    if (protocol::IsRefusal(info->params)) {
        DebugLog(1, "%s", protocol::StateText(protocol::kStateFirmwareUpdate).defaultText);
        Disconnect();
        return SANE_STATUS_DEVICE_BUSY;
    }
    m_identity.info = protocol::DecodeDeviceInfo(info->params);
    m_identity.family = FamilyOf(m_identity.info.modelName, m_identity.info.modelCode);
    if (const auto versions = Request(Code::Versions))
        m_identity.versions = protocol::DecodeVersions(versions->params);
    if (const auto reply = Request(Code::ColorMode, {}))
        m_identity.colourMode = protocol::SettingValue(reply->params).value_or(0) == 1;
    if (m_identity.family != protocol::ModelFamily::V8) {
        // 1 prohibits colour, 2 marks the monochrome model.
        if (const auto reply = Request(Code::ColorProhibition, {})) {
            const std::uint8_t prohibition = protocol::SettingValue(reply->params).value_or(0);
            m_identity.colourAllowed = prohibition == 0;
            m_identity.monochromeModel = prohibition == 2;
        }
        if (const auto reply = Request(Code::Resolution, {}))
            m_identity.highResolution = protocol::SettingValue(reply->params).value_or(0) == 1;
    }
    DebugLog(3, "board %s (model code 0x%02X), firmware %s, sheet %u x %u at %u dpi",
             m_identity.info.modelName.c_str(), m_identity.info.modelCode,
             m_identity.versions.firmware.c_str(), m_identity.info.sheetWidth,
             m_identity.info.sheetHeight, m_identity.info.dotsPerInch);
    return SANE_STATUS_GOOD;
}

void BoardScanner::Disconnect() {
    if (!m_open) return;
    if (m_scanning) {
        m_cancelled = true;
        Cancel();
    }
    m_client.Close();
    m_open = false;
    m_loan.Return();
    std::lock_guard lock(m_mutex);
    m_attached = false;
    m_receiver.reset();
    m_image.reset();
    m_imageCapacity = 0;
    m_imageExpected = false;
}

SANE_Status BoardScanner::SetSetting(Code code, std::uint8_t value, std::uint8_t* taken) {
    const auto reply = Request(code, {value});
    if (!reply) {
        std::lock_guard lock(m_mutex);
        const SANE_Status fault = LinkFault();
        return fault != SANE_STATUS_GOOD ? fault : SANE_STATUS_IO_ERROR;
    }
    const auto result = protocol::SettingValue(reply->params);
    if (!result) return SANE_STATUS_INVAL;  // refused in the board's current mode
    *taken = *result;
    return SANE_STATUS_GOOD;
}

SANE_Status BoardScanner::WalkTour(client::PageTour& tour, int* page) {
    using Kind = client::PageTour::Step::Kind;
    if (!m_open) return SANE_STATUS_IO_ERROR;
    m_inCall = true;
    m_cancelled = false;
    SANE_Status result = SANE_STATUS_IO_ERROR;
    const auto deadline = Clock::now() + m_timings.pageWalk;
    while (Clock::now() < deadline) {
        if (m_cancelled && !tour.Homeward()) tour.Cancel();
        const auto reply = Request(Code::Status);
        if (!reply) {
            std::lock_guard lock(m_mutex);
            if (const SANE_Status fault = LinkFault(); fault != SANE_STATUS_GOOD) {
                result = fault;
                break;
            }
            continue;
        }
        const client::PageTour::Step step = tour.Next(protocol::DecodeStatus(reply->params));
        if (step.kind == Kind::Scan) {
            *page = step.page;
            result = SANE_STATUS_GOOD;
            break;
        }
        if (step.kind == Kind::Finished) {
            result = tour.Cancelled() ? SANE_STATUS_CANCELLED : SANE_STATUS_NO_DOCS;
            break;
        }
        if (step.kind == Kind::Failed) {
            const BoardRefusal refusal =
                RefusalFor(protocol::kStateStandby, step.error, protocol::StateTextTable::R30);
            DebugLog(1, "page %d: %s", tour.FailedPage(), refusal.text);
            result = refusal.status;
            break;
        }
        if (step.kind == Kind::Key && !Send(Code::Key, {step.key})) {
            result = SendFailed();
            break;
        }
        std::unique_lock lock(m_mutex);
        WaitSliced(lock, m_timings.poll, [&] { return m_lost || m_badPacket; });
    }
    if (result == SANE_STATUS_IO_ERROR && Clock::now() >= deadline)
        DebugLog(1, "the sheet did not reach page %d", tour.TargetPage());
    m_inCall = false;
    return result;
}

SANE_Status BoardScanner::Start() {
    if (!m_open) return SANE_STATUS_IO_ERROR;
    m_inCall = true;
    const SANE_Status status = RunStart();
    m_inCall = false;
    return status;
}

SANE_Status BoardScanner::RunStart() {
    m_cancelled = false;
    m_delivered = 0;
    m_headerKnown = false;
    DrainWake();
    {
        // The rest of a cancelled image may still be on its way: let it arrive and be dropped.
        std::unique_lock lock(m_mutex);
        WaitSliced(lock, m_timings.transfer,
                   [&] { return !m_receiver || !m_receiver->Receiving(); });
        if (const SANE_Status fault = LinkFault(); fault != SANE_STATUS_GOOD) return fault;
        m_receiver.reset();
        m_imageExpected = false;
        m_imageStatus = protocol::ImageReceiver::Status::Idle;
        m_received = 0;
        m_wakeAtReceived = 0;
    }
    m_scanning = true;
    m_imageRequested = false;
    m_startSent = false;
    m_sawScanning = false;
    m_scanDeadline = Clock::now() + m_timings.scan;
    return *Converse(false, true);
}

std::optional<SANE_Status> BoardScanner::Converse(bool untilHeader, bool blocking) {
    const bool v8 = m_identity.family == protocol::ModelFamily::V8;
    const std::uint8_t scanState = v8 ? protocol::kStateScanPC + 1 : protocol::kStateScanPC;
    const std::uint8_t transferState =
        v8 ? protocol::kStateV8TransImage : protocol::kStateTransImage;
    const auto table = v8 ? protocol::StateTextTable::V8 : protocol::StateTextTable::R30;
    for (;;) {
        if (m_cancelled) return FinishCancel();
        if (m_imageRequested) return untilHeader ? WaitForHeader(blocking) : SANE_STATUS_GOOD;
        const auto reply = Request(Code::Status);
        if (!reply) {
            std::lock_guard lock(m_mutex);
            const SANE_Status fault = LinkFault();
            m_scanning = false;
            return fault != SANE_STATUS_GOOD ? fault : SANE_STATUS_IO_ERROR;
        }
        const protocol::Status status = protocol::DecodeStatus(reply->params);
        DebugLog(5, "state %u, error %u, %u%%", status.state, status.error, status.progress);
        const bool known = status.state == protocol::kStateBusy ||
                           status.state == protocol::kStateStandby || status.state == scanState ||
                           status.state == transferState;
        if (status.error != protocol::kNoError || !known) {
            const BoardRefusal refusal = RefusalFor(status.state, status.error, table);
            DebugLog(1, "%s", refusal.text);
            m_scanning = false;
            return refusal.status;
        }
        if (status.state == protocol::kStateBusy) {
            // The board waits for stop before it takes a command, as the data sources do.
            Send(Code::Key, {protocol::kStopKeyNumber});
        } else if (status.state == protocol::kStateStandby) {
            if (m_sawScanning) {
                // Back to standby without an image: stopped at the board.
                DebugLog(1, "the scan was stopped at the board");
                m_scanning = false;
                return SANE_STATUS_CANCELLED;
            }
            if (!m_startSent) {
                if (!Send(Code::StartScan)) return SendFailed();
                m_startSent = true;
            }
        } else if (status.state == scanState) {
            m_sawScanning = true;
            if (!untilHeader) return SANE_STATUS_GOOD;
        } else {
            {
                std::lock_guard lock(m_mutex);
                m_imageExpected = true;
                m_lastTransfer = Clock::now();
            }
            m_imageRequested = true;
            if (!Send(Code::SendImage)) return SendFailed();
            continue;
        }
        if (Clock::now() > m_scanDeadline) {
            DebugLog(1, "no image from the board in time");
            FinishCancel();
            return SANE_STATUS_IO_ERROR;
        }
        {
            std::unique_lock lock(m_mutex);
            WaitSliced(lock, m_timings.poll, [&] { return m_lost || m_badPacket; });
        }
        if (!blocking) {
            // The next poll is the next read's: the select fd stays readable for it.
            SignalFd();
            return std::nullopt;
        }
    }
}

SANE_Status BoardScanner::SendFailed() {
    std::lock_guard lock(m_mutex);
    m_scanning = false;
    const SANE_Status fault = LinkFault();
    DebugLog(1, "%s", "Send packet to the board via USB failed !");
    return fault != SANE_STATUS_GOOD ? fault : SANE_STATUS_IO_ERROR;
}

std::optional<SANE_Status> BoardScanner::WaitForHeader(bool blocking) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_receiver || m_imageStatus != protocol::ImageReceiver::Status::Idle) break;
        if (const SANE_Status fault = LinkFault(); fault != SANE_STATUS_GOOD) {
            m_scanning = false;
            return fault;
        }
        if (m_cancelled) {
            lock.unlock();
            return FinishCancel();
        }
        if (Clock::now() - m_lastTransfer > m_timings.transfer) {
            DebugLog(1, "the board sent no image");
            m_scanning = false;
            return SANE_STATUS_IO_ERROR;
        }
        // The header's arrival wakes the select fd.
        if (!blocking) return std::nullopt;
        m_changed.wait_for(lock, kWaitSlice);
    }
    if (!m_receiver) {
        DebugLog(1, "image refused: %s", protocol::ImageStatusName(m_imageStatus));
        m_scanning = false;
        return SANE_STATUS_IO_ERROR;
    }
    m_geometry = m_headerGeometry;
    m_headerKnown = true;
    DebugLog(3, "image %u x %u, %s", m_geometry.width, m_geometry.height,
             m_geometry.colour ? "colour" : "grey");
    return SANE_STATUS_GOOD;
}

SANE_Status BoardScanner::Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length,
                               bool blocking) {
    *length = 0;
    if (!m_scanning) return m_cancelled ? SANE_STATUS_CANCELLED : SANE_STATUS_EOF;
    m_inCall = true;
    const SANE_Status status = RunRead(data, maxLength, length, blocking);
    m_inCall = false;
    return status;
}

SANE_Status BoardScanner::RunRead(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length,
                                  bool blocking) {
    if (!m_headerKnown) {
        DrainWake();
        const std::optional<SANE_Status> header = Converse(true, blocking);
        if (!header) return SANE_STATUS_GOOD;
        if (*header != SANE_STATUS_GOOD) return *header;
    }
    std::size_t ready = 0;
    // How much had arrived when `ready` was decided: the listener keeps adding to the count, and
    // it may only be read under the lock.
    std::size_t received = 0;
    {
        // The select fd is emptied only when a read is about to find nothing: while lines are
        // there it stays readable anyway, and emptying it for every read costs two system calls.
        bool drained = false;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_cancelled) {
                lock.unlock();
                return FinishCancel();
            }
            const bool complete = m_imageStatus == protocol::ImageReceiver::Status::Complete;
            if (!complete && m_imageStatus != protocol::ImageReceiver::Status::Receiving) {
                DebugLog(1, "image refused: %s", protocol::ImageStatusName(m_imageStatus));
                m_scanning = false;
                return SANE_STATUS_IO_ERROR;
            }
            received = m_received;
            ready = OutputReady(m_geometry, received, complete);
            if (ready > m_delivered) break;
            if (complete) {
                m_scanning = false;
                return SANE_STATUS_EOF;
            }
            if (const SANE_Status fault = LinkFault(); fault != SANE_STATUS_GOOD) {
                DebugLog(1, "USB communications Lost !");
                m_scanning = false;
                return fault;
            }
            if (Clock::now() - m_lastTransfer > m_timings.transfer) {
                DebugLog(1, "the image stopped coming");
                m_scanning = false;
                return SANE_STATUS_IO_ERROR;
            }
            // Woken once several reads' lines are in (the select fd likewise): a wake costs
            // system calls and thread switches on both sides, and the reads after it find their
            // lines there without waiting.
            m_wakeAtReceived = ReceivedFor(
                m_geometry,
                m_delivered + std::max(kWakeOutputBytes, static_cast<std::size_t>(maxLength)));
            if (!blocking) {
                if (drained) return SANE_STATUS_GOOD;
                // Whatever arrives from here on writes the pipe again; look once more first.
                lock.unlock();
                DrainWake();
                drained = true;
                lock.lock();
                continue;
            }
            m_changed.wait_for(lock, kWaitSlice);
        }
    }
    // The bytes below `ready` are written and no longer change.
    const std::size_t count =
        std::min(ready - m_delivered, static_cast<std::size_t>(std::max(maxLength, 0)));
    WriteOutput(m_geometry, std::span(m_image.get(), received), m_delivered,
                std::span(data, count));
    m_delivered += count;
    *length = static_cast<SANE_Int>(count);
    // The select fd stays readable until a read finds nothing: there may be more lines, or the
    // end, for the next read.
    SignalFd();
    return SANE_STATUS_GOOD;
}

void BoardScanner::Cancel() {
    // May run in a signal handler (frontends cancel from SIGINT): set the flag and wake the
    // select fd; the call under way finishes the stop. Outside any call it is done here.
    m_cancelled = true;
    SignalFd();
    if (!m_inCall.exchange(true)) {
        if (m_scanning) FinishCancel();
        m_inCall = false;
    }
}

SANE_Status BoardScanner::FinishCancel() {
    if (m_scanning && !m_imageRequested) {
        // The board is scanning (or about to): stop it and wait for its answer, so that it is
        // idle again when the frontend hears of the cancel.
        Request(Code::Key, {protocol::kStopKeyNumber});
        DebugLog(3, "stopped the board");
    }
    // An image under way keeps arriving; the listener takes its transfers and drops them.
    m_scanning = false;
    return SANE_STATUS_CANCELLED;
}

bool BoardScanner::Send(Code code, std::initializer_list<std::uint8_t> params) {
    const auto packet = protocol::BuildPacket(code, params);
    const auto result = m_client.Send(packet, client::RetryKind::None, kWriteTimeoutMs);
    return result == client::BoardClient::SendResult::Written ||
           result == client::BoardClient::SendResult::Queued;
}

std::optional<BoardScanner::Reply> BoardScanner::Request(
    Code code, std::initializer_list<std::uint8_t> params) {
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_replies, [&](const Reply& r) { return r.code == protocol::ToByte(code); });
    }
    if (!Send(code, params)) return std::nullopt;
    std::unique_lock lock(m_mutex);
    std::optional<Reply> found;
    const auto deadline = Clock::now() + m_timings.reply;
    while (Clock::now() < deadline && !m_lost && !m_badPacket) {
        const auto it = std::find_if(m_replies.begin(), m_replies.end(), [&](const Reply& r) {
            return r.code == protocol::ToByte(code);
        });
        if (it != m_replies.end()) {
            found = std::move(*it);
            m_replies.erase(it);
            break;
        }
        m_changed.wait_for(lock, kWaitSlice);
    }
    if (!found) DebugLog(3, "no answer to %s", protocol::CodeName(protocol::ToByte(code)));
    return found;
}

SANE_Status BoardScanner::LinkFault() const {
    if (m_lost) return SANE_STATUS_IO_ERROR;
    if (m_badPacket) {
        DebugLog(1, "Receive bad packet from the board !");
        return SANE_STATUS_IO_ERROR;
    }
    return SANE_STATUS_GOOD;
}

void BoardScanner::DrainWake() {
    if (m_wakeRead < 0) return;
    char bytes[64];
    while (::read(m_wakeRead, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
    }
    // Cleared after the read: a wake that comes between writes the pipe again, and the caller
    // looks at the state after this.
    m_wakePending = false;
}

void BoardScanner::Wake() {
    m_changed.notify_all();
    SignalFd();
}

void BoardScanner::SignalFd() {
    // One write() on a non-blocking pipe: safe in a signal handler; a full pipe is readable
    // already.
    if (m_wakeWrite >= 0 && !m_wakePending.exchange(true)) {
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeWrite, &byte, 1);
    }
}

// ---- Tovel's threads

void BoardScanner::OnAttach() {
    std::lock_guard lock(m_mutex);
    m_attached = true;
    m_lost = false;
    m_changed.notify_all();
}

void BoardScanner::OnDetach() {
    std::lock_guard lock(m_mutex);
    m_lost = true;
    Wake();
}

bool BoardScanner::TakeTransfer(std::span<const std::uint8_t> transfer) {
    std::lock_guard lock(m_mutex);
    if (m_receiver && m_receiver->Receiving()) {
        m_imageStatus = m_receiver->Append(transfer);
        m_received = m_receiver->BytesReceived();
        m_lastTransfer = Clock::now();
        if (m_received >= m_wakeAtReceived ||
            m_imageStatus != protocol::ImageReceiver::Status::Receiving)
            Wake();
        return true;
    }
    if (!m_imageExpected) return false;
    const std::optional<protocol::ImageHeader> header = protocol::DecodeImageHeader(transfer);
    if (!header) return false;
    m_imageExpected = false;
    m_lastTransfer = Clock::now();
    const std::uint32_t bytes = header->ImageBytes();
    const auto geometry =
        GeometryOf(m_identity.family == protocol::ModelFamily::V8, m_identity.info.RotatedLayout(),
                   header->height, header->width, header->IsColor(), bytes);
    if (!geometry || bytes > kMaxImageBytes) {
        m_imageStatus = protocol::ImageReceiver::Status::BadHeader;
        Wake();
        return true;
    }
    if (bytes > m_imageCapacity) {
        m_image.reset(new (std::nothrow) std::uint8_t[bytes]);
        m_imageCapacity = m_image ? bytes : 0;
    }
    if (!m_image) {
        m_imageStatus = protocol::ImageReceiver::Status::TooLarge;
        Wake();
        return true;
    }
    m_headerGeometry = *geometry;
    m_receiver.emplace(std::span(m_image.get(), bytes));
    m_imageStatus = m_receiver->Begin(transfer);
    m_received = m_receiver->BytesReceived();
    Wake();
    return true;
}

void BoardScanner::OnReply(const protocol::PacketView& packet, std::span<const std::uint8_t>) {
    std::lock_guard lock(m_mutex);
    if (m_replies.size() >= kMaxReplies) m_replies.pop_front();
    m_replies.push_back({packet.code, {packet.params.begin(), packet.params.end()}});
    m_changed.notify_all();
}

void BoardScanner::OnBadPacket() {
    std::lock_guard lock(m_mutex);
    m_badPacket = true;
    Wake();
}

}  // namespace deskmate::sane
