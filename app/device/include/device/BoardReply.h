#pragma once
// A reply as the main application takes it: decoded once, on the listening thread, by the
// application's own acceptance rules (lengths, special values), into one typed value. The packet
// handler writes the record from that value, and the part that touches the windows travels with
// the same value to the GUI thread, where it goes to the signal group it concerns.

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "device/AppEvent.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"
#include "protocol/Replies.h"

namespace deskmate::device {

// An answer the application does not act on (a code it never asks for, a length it refuses).
struct IgnoredReply {};
// Device information refused: the board is in firmware-update mode.
struct UpdateModeReply {};
// A key the board refuses in its current mode.
struct KeyRefusedReply {};
// A one-byte setting value (no special value) for one of the mirrored settings.
struct SettingReply {
    protocol::Code code{};
    std::uint8_t value = 0;
};
struct FirmwareStartReply {
    bool refused = false;
};
// The lock block as the board echoed it: the whole transfer (the record keeps it) and its
// parameters (what is compared).
struct SecurityEchoReply {
    std::vector<std::uint8_t> transfer;
    std::vector<std::uint8_t> params;
};
struct ShippingReply {
    std::uint16_t value = 0;
};
struct CertificationReply {
    bool enabled = false;
};
struct BlockReply {
    protocol::BlockResult result = protocol::BlockResult::Other;
    std::uint8_t p0 = 0;  // the message's wParam is P0 sign-extended
};
struct FactoryFlagReply {
    bool set = false;
};
struct InspectionReply {
    std::uint8_t value = 0;
};
// An answer with a code the application has no conversation for: it ends a service action.
struct ServiceAnswerReply {
    std::uint8_t code = 0;
};

using BoardReply =
    std::variant<IgnoredReply, UpdateModeReply, protocol::DeviceInfo, protocol::Versions,
                 protocol::Status, KeyRefusedReply, SettingReply, protocol::BoardDateTime,
                 FirmwareStartReply, protocol::FirmwareProgress, SecurityEchoReply, ShippingReply,
                 CertificationReply, BlockReply, protocol::CaptureBands, FactoryFlagReply,
                 InspectionReply, ServiceAnswerReply>;

// `packet` as checked by the board client; `transfer` is the whole transfer it came in.
BoardReply DecodeBoardReply(const protocol::PacketView& packet,
                            std::span<const std::uint8_t> transfer);

// An application event that carries the reply it was posted for, and the place it holds in the
// client's backlog until it is handled.
class ReplyEvent : public AppEvent {
  public:
    ReplyEvent(int type, std::int64_t wParam, BoardReply reply, std::size_t backlogCost)
        : AppEvent(type, wParam), m_reply(std::move(reply)), m_backlogCost(backlogCost) {}

    const BoardReply& Reply() const { return m_reply; }
    std::size_t BacklogCost() const { return m_backlogCost; }

  private:
    BoardReply m_reply;
    std::size_t m_backlogCost = 0;
};

}  // namespace deskmate::device
