#include "client/BoardClient.h"

#include <algorithm>
#include <mutex>

#include "protocol/Codes.h"

namespace deskmate::client {

namespace {

// Tovel's callbacks carry no context: the one client they belong to. Held while a callback
// runs, so that a client giving them up waits for one in progress.
std::mutex g_boundMutex;
BoardClient* g_bound = nullptr;
// The client inside Send: progress runs on the writing thread while g_boundMutex may be held
// by the listening thread, and needs no lock (the client is alive while it writes).
thread_local BoardClient* t_writer = nullptr;

}  // namespace

BoardClient::BoardClient(TransportApi transport, FrameRule rule, ClientEvents& events)
    : m_transport(transport), m_rule(rule), m_events(events) {}

BoardClient::~BoardClient() {
    Unbind();
}

void BoardClient::Bind() {
    std::lock_guard lock(g_boundMutex);
    g_bound = this;
}

void BoardClient::Unbind() {
    std::lock_guard lock(g_boundMutex);
    if (g_bound == this) g_bound = nullptr;
}

int BoardClient::Open(OpenStage* failedAt) {
    // Bound before the board can arrive: a board already plugged in is reported at once.
    Bind();
    if (failedAt) *failedAt = OpenStage::Init;
    const int initResult = m_transport.init ? m_transport.init(&AttachThunk, &DetachThunk) : 1;
    if (initResult != 0) return initResult;
    if (failedAt) *failedAt = OpenStage::Open;
    return m_transport.open ? m_transport.open(protocol::kVendorId, protocol::kProductId) : 1;
}

void BoardClient::Close() {
    Unbind();
    StopListening();
    if (m_transport.close) m_transport.close();
    if (m_transport.unInit) m_transport.unInit();
}

int BoardClient::Listen() {
    StopListening();
    if (!m_transport.listen) return 1;
    const int result = m_transport.listen(&DataThunk);
    m_listening = result == 0;
    return result;
}

void BoardClient::StopListening() {
    if (m_listening && m_transport.closeListen) m_transport.closeListen();
    m_listening = false;
}

void BoardClient::DiscardPending(std::uint32_t bytes, std::uint32_t timeoutMs) {
    if (!m_transport.read) return;
    std::vector<std::uint8_t> drain(bytes);
    std::uint32_t count = 0;
    m_transport.read(drain.data(), bytes, &count, timeoutMs);
}

BoardClient::SendResult BoardClient::Send(std::span<const std::uint8_t> packet, RetryKind kind,
                                          std::uint32_t timeoutMs) {
    if (m_writing) {
        m_pending.push_back({{packet.begin(), packet.end()}, kind});
        return SendResult::Queued;
    }
    m_writing = true;
    m_reportProgress = true;
    SendResult result = WriteNow(packet, kind, timeoutMs);
    m_reportProgress = false;
    while (result == SendResult::Written && !m_pending.empty()) {
        const Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        result = WriteNow(next.packet, next.kind, timeoutMs);
    }
    m_pending.clear();
    m_writing = false;
    return result;
}

BoardClient::SendResult BoardClient::WriteNow(std::span<const std::uint8_t> packet, RetryKind kind,
                                              std::uint32_t timeoutMs) {
    int result = 1;
    if (m_transport.write) {
        BoardClient* outer = t_writer;
        t_writer = this;
        result = m_transport.write(packet.data(), static_cast<std::uint32_t>(packet.size()),
                                   timeoutMs, &ProgressThunk);
        t_writer = outer;
    }
    if (result == 0) return SendResult::Written;
    if (kind != RetryKind::None && !m_retryArmed) {
        m_retryArmed = true;
        m_retryKind = kind;
        return SendResult::RetryArmed;
    }
    return SendResult::Failed;
}

void BoardClient::Receive(std::span<const std::uint8_t> transfer) {
    if (m_events.TakeTransfer(transfer)) return;
    protocol::PacketView packet;
    const bool good =
        m_rule == FrameRule::WholeTransfer
            ? protocol::CheckPacket(transfer, &packet) == protocol::PacketCheck::Good
            : protocol::CheckReceivedBytes(transfer, &packet) == protocol::PacketCheck::Good;
    if (good) {
        m_events.OnReply(packet, transfer);
    } else {
        m_events.OnBadPacket();
    }
}

void BoardClient::AttachThunk() {
    std::lock_guard lock(g_boundMutex);
    if (g_bound) g_bound->m_events.OnAttach();
}

void BoardClient::DetachThunk() {
    std::lock_guard lock(g_boundMutex);
    if (g_bound) g_bound->m_events.OnDetach();
}

void BoardClient::DataThunk(unsigned char* data, std::uint32_t count) {
    std::lock_guard lock(g_boundMutex);
    if (g_bound) g_bound->Receive(std::span<const std::uint8_t>(data, count));
}

void BoardClient::ProgressThunk(std::int32_t percent) {
    // Only the packet the user handed in reports progress; the queued ones follow silently.
    if (t_writer && t_writer->m_reportProgress) t_writer->m_events.OnProgress(percent);
}

}  // namespace deskmate::client
