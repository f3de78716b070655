#pragma once
// The board client: the one way a program talks to the board through Tovel. It binds the
// transport (TransportApi), routes Tovel's context-free C callbacks to the one client of the
// process, checks every received frame, hands the replies to its user in the order they
// arrived, writes packets one after the other and keeps the retry-once rule.
//
// Threads: Open, Close, Listen, StopListening and Send are called on the user's thread (the
// GUI or acquisition window thread). The ClientEvents callbacks run on Tovel's threads: attach
// and detach on the notification thread, replies and bad packets on the listening thread, in
// arrival order, progress on the thread inside Send. Once Close() or the destructor returns no
// callback of this client runs any more, and none is still running.
//
// One client is reachable per program image at a time (Tovel has one client per process): the
// last one to Open takes the callbacks.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "client/TransportApi.h"
#include "protocol/Packet.h"

namespace deskmate::client {

// Which retry a failed write arms. A failure arms at most one retry per attach, whatever its
// kind; the kind only tells the user which retry to run.
enum class RetryKind { None = 0, Settings = 1, Identification = 2, Conversation = 3 };

// How a received transfer is checked.
enum class FrameRule {
    // The main application: the transfer is exactly N + 5 bytes and the checksum matches.
    WholeTransfer,
    // The data sources: more than 5 bytes, the checksum over the bytes received matches; the
    // parameters are those the length field claims and the transfer carries (at most 4091).
    ReceivedBytes,
};

class ClientEvents {
  public:
    virtual ~ClientEvents() = default;
    // Notification thread.
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Listening thread, before any check: true takes the transfer out of the reply stream
    // (the image packet's data transfers carry no frame of their own).
    virtual bool TakeTransfer(std::span<const std::uint8_t> /*transfer*/) { return false; }
    // Listening thread, in arrival order. `packet.params` and `transfer` live only for the call.
    virtual void OnReply(const protocol::PacketView& packet,
                         std::span<const std::uint8_t> transfer) = 0;
    virtual void OnBadPacket() = 0;
    // Inside Send, between chunks, for the packet the user handed in.
    virtual void OnProgress(int /*percent*/) {}
};

class BoardClient {
  public:
    enum class SendResult {
        Written,     // the packet (and any written after it) went out
        Queued,      // another write was under way; this packet follows it
        RetryArmed,  // failed; the retry of RetryFailedKind() is armed (once per attach)
        Failed,      // failed; the retry was used already, or the packet has no retry
    };

    BoardClient(TransportApi transport, FrameRule rule, ClientEvents& events);
    ~BoardClient();
    BoardClient(const BoardClient&) = delete;
    BoardClient& operator=(const BoardClient&) = delete;

    enum class OpenStage { Init, Open };
    // Takes Tovel's callbacks, then init with the notifications and open for the board's
    // identity: 0, or the first non-zero result (its stage in `failedAt`).
    int Open(OpenStage* failedAt = nullptr);
    // Stops a running listener, closes and un-initialises the transport, and gives up the
    // callbacks (waiting for one in progress).
    void Close();
    // Starts the listener (a previous one is joined first): Tovel's result.
    int Listen();
    void StopListening();
    bool Listening() const { return m_listening; }
    // Reads and drops what the board still has queued (one transfer, `timeoutMs`).
    void DiscardPending(std::uint32_t bytes, std::uint32_t timeoutMs);

    // Writes `packet` in one tovelWrite. Tovel serves the caller's events between 64-byte
    // chunks, so a timer may hand in another packet while this one is half written: that one
    // is queued and written after this one, never spliced into it. A queued packet's failure
    // is reported by the Send that wrote it (with the queued packet's kind); the packets
    // queued behind a failure are dropped.
    SendResult Send(std::span<const std::uint8_t> packet, RetryKind kind, std::uint32_t timeoutMs);
    bool Writing() const { return m_writing; }
    // The kind of the last failure that armed the retry.
    RetryKind RetryFailedKind() const { return m_retryKind; }
    bool RetryArmed() const { return m_retryArmed; }
    // A new attach: the retry may be armed once more.
    void ResetRetry() { m_retryArmed = false; }

    // Listening thread (the static trampolines call it): checks one transfer and hands it on.
    void Receive(std::span<const std::uint8_t> transfer);

  private:
    struct Pending {
        std::vector<std::uint8_t> packet;
        RetryKind kind = RetryKind::None;
    };

    SendResult WriteNow(std::span<const std::uint8_t> packet, RetryKind kind,
                        std::uint32_t timeoutMs);
    void Bind();
    void Unbind();

    static void AttachThunk();
    static void DetachThunk();
    static void DataThunk(unsigned char* data, std::uint32_t count);
    static void ProgressThunk(std::int32_t percent);

    TransportApi m_transport;
    FrameRule m_rule;
    ClientEvents& m_events;
    bool m_listening = false;
    bool m_writing = false;
    bool m_reportProgress = false;
    bool m_retryArmed = false;
    RetryKind m_retryKind = RetryKind::None;
    std::deque<Pending> m_pending;  // handed in while a write was under way
};

}  // namespace deskmate::client
