/*
 * Drives the board through one page walk on a link of its own and reports how it ended. WalkEvents
 * runs on the client's threads: it records attach and detach and keeps only the latest decoded
 * Status reply, under a mutex. WalkTour, on the caller's thread, sends a Status request, waits for
 * that reply, hands it to the tour, and sends the Key the tour asks for. It repeats until the tour
 * says Scan, Finished or Failed, the board goes away, or the deadline passes.
 */
#include "PageWalk.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "ServedWait.h"
#include "client/BoardClient.h"
#include "client/TovelTransport.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"

namespace deskmate::scancli {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kDrainBytes = 256;
constexpr std::uint32_t kDrainTimeoutMs = 10;
constexpr std::uint32_t kWriteTimeoutMs = 1000;
// Between two status requests while the sheet moves; a page takes the board about two seconds.
constexpr auto kPollInterval = 100ms;
constexpr auto kReplyWait = 2000ms;

class WalkEvents final : public client::ClientEvents {
  public:
    void OnAttach() override { attached = true; }
    // Removed is set only for a board that had attached, so a detach before any attach is not
    // reported as a removal.
    void OnDetach() override {
        if (attached) removed = true;
        attached = false;
    }
    void OnReply(const protocol::PacketView& packet, std::span<const std::uint8_t>) override {
        if (packet.code != protocol::ToByte(protocol::Code::Status)) return;
        std::lock_guard lock(mutex);
        status = protocol::DecodeStatus(packet.params);
    }
    void OnBadPacket() override {}

    std::optional<protocol::Status> TakeStatus() {
        std::lock_guard lock(mutex);
        auto taken = status;
        status.reset();
        return taken;
    }

    std::atomic<bool> attached{false};
    std::atomic<bool> removed{false};
    std::mutex mutex;
    std::optional<protocol::Status> status;
};

}  // namespace

WalkResult WalkTour(client::PageTour& tour, std::chrono::milliseconds attachWait,
                    std::chrono::milliseconds limit) {
    using End = WalkResult::End;
    using Kind = client::PageTour::Step::Kind;
    WalkResult result;
    WalkEvents events;
    client::BoardClient link(client::TovelTransport(), client::FrameRule::WholeTransfer, events);
    // On an early return the result still holds its default end, NoBoard.
    if (link.Open() != 0 || !WaitUntil(attachWait, [&] { return events.attached.load(); })) {
        link.Close();
        return result;
    }
    // Drains bytes left on the link before listening, so they are not taken for replies to this
    // walk.
    link.DiscardPending(kDrainBytes, kDrainTimeoutMs);
    if (link.Listen() != 0) {
        link.Close();
        return result;
    }
    auto send = [&](protocol::Code code, std::initializer_list<std::uint8_t> params) {
        const auto sent = link.Send(protocol::BuildPacket(code, params), client::RetryKind::None,
                                    kWriteTimeoutMs);
        return sent == client::BoardClient::SendResult::Written ||
               sent == client::BoardClient::SendResult::Queued;
    };
    const auto deadline = Clock::now() + limit;
    // Set before the loop so that running past the deadline, including on replies that never come,
    // ends as TimedOut.
    result.end = End::TimedOut;
    while (Clock::now() < deadline) {
        // Drops any status still held so the wait below only accepts a reply that arrives after
        // this request.
        events.TakeStatus();
        std::optional<protocol::Status> status;
        if (send(protocol::Code::Status, {})) {
            WaitUntil(kReplyWait, [&] {
                status = events.TakeStatus();
                return status.has_value() || events.removed.load();
            });
        }
        if (events.removed) {
            result.end = End::Removed;
            break;
        }
        // With no reply the request is sent again at once; only the deadline bounds these retries.
        if (!status) continue;
        const client::PageTour::Step step = tour.Next(*status);
        if (step.kind == Kind::Scan) {
            result = {End::AtPage, step.page, 0};
            break;
        }
        if (step.kind == Kind::Finished) {
            result.end = End::Finished;
            break;
        }
        if (step.kind == Kind::Failed) {
            result = {End::BoardError, 0, step.error};
            break;
        }
        if (step.kind == Kind::Key) send(protocol::Code::Key, {step.key});
        // The pause between polls ends early if the board is removed.
        WaitUntil(kPollInterval, [&] { return events.removed.load(); });
    }
    link.Close();
    return result;
}

}  // namespace deskmate::scancli
