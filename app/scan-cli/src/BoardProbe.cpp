/*
 * Opens a board link, asks the board once for its device information, and reports how far that
 * got. ProbeEvents records attach and the DeviceInfo reply through callbacks. ProbeBoard waits on
 * its flags and reads the reply's parameters under the same mutex OnReply fills them under. Each
 * step runs only if the previous one succeeded, and the link is closed once it has opened.
 */
#include "BoardProbe.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ServedWait.h"
#include "client/BoardClient.h"
#include "client/TovelTransport.h"
#include "protocol/Codes.h"
#include "protocol/Replies.h"

namespace deskmate::scancli {
namespace {

// Whatever the board still had queued from an earlier conversation is dropped after attach.
constexpr std::uint32_t kDrainBytes = 256;
constexpr std::uint32_t kDrainTimeoutMs = 10;
constexpr std::uint32_t kWriteTimeoutMs = 1000;

class ProbeEvents final : public client::ClientEvents {
  public:
    void OnAttach() override { attached = true; }
    void OnDetach() override { attached = false; }
    void OnReply(const protocol::PacketView& packet, std::span<const std::uint8_t>) override {
        // Other reply codes are ignored; a later DeviceInfo reply replaces the stored parameters.
        if (packet.code != protocol::ToByte(protocol::Code::DeviceInfo)) return;
        std::lock_guard lock(mutex);
        params.assign(packet.params.begin(), packet.params.end());
        answered = true;
    }
    void OnBadPacket() override {}

    std::atomic<bool> attached{false};
    std::atomic<bool> answered{false};
    std::mutex mutex;
    std::vector<std::uint8_t> params;
};

}  // namespace

ProbeResult ProbeBoard(std::chrono::milliseconds attachWait, std::chrono::milliseconds replyWait) {
    ProbeResult result;
    ProbeEvents events;
    client::BoardClient link(client::TovelTransport(), client::FrameRule::WholeTransfer, events);
    // If opening fails, every field keeps its default and Close is not called.
    if (link.Open() != 0) return result;
    if (WaitUntil(attachWait, [&] { return events.attached.load(); })) {
        // The drain happens before Listen and before the request goes out.
        link.DiscardPending(kDrainBytes, kDrainTimeoutMs);
        if (link.Listen() == 0) {
            // reachable is set as soon as listening starts, whether or not the board then answers.
            result.reachable = true;
            const auto packet = protocol::BuildPacket(protocol::Code::DeviceInfo);
            const auto sent = link.Send(packet, client::RetryKind::Identification, kWriteTimeoutMs);
            if (sent == client::BoardClient::SendResult::Written &&
                WaitUntil(replyWait, [&] { return events.answered.load(); })) {
                std::lock_guard lock(events.mutex);
                const protocol::DeviceInfo info = protocol::DecodeDeviceInfo(events.params);
                result.answered = true;
                // updateMode is true when the reported model code equals kReplyRefused.
                result.updateMode = info.modelCode == protocol::kReplyRefused;
                result.modelName = info.modelName;
                result.dotsPerInch = info.dotsPerInch;
                result.sheetWidth = info.sheetWidth;
            }
        }
    }
    link.Close();
    return result;
}

}  // namespace deskmate::scancli
