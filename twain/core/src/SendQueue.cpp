#include "twain/SendQueue.h"

#include <array>

#include "protocol/Packet.h"

namespace deskmate::twain {

bool SendQueue::Put(std::span<const std::uint8_t> packet) {
    // One slot stays free: a full ring would look empty.
    if (packet.size() < protocol::kFrameHeadSize || packet.size() > kSize - 1 - Used()) {
        return false;
    }
    for (const std::uint8_t byte : packet) {
        m_ring[m_write] = byte;
        m_write = (m_write + 1) % kSize;
    }
    return true;
}

std::size_t SendQueue::FrontSize() const {
    std::array<std::uint8_t, protocol::kLengthFieldSize> lengthField;
    for (std::size_t i = 0; i < lengthField.size(); ++i)
        lengthField[i] = m_ring[(m_read + i) % kSize];
    // Put() took whole packets only, so the size is one that fits the ring.
    return static_cast<std::size_t>(protocol::PacketSizeFromLengthField(lengthField));
}

std::vector<std::uint8_t> SendQueue::Peek() const {
    if (Empty()) return {};
    const std::size_t total = FrontSize();
    std::vector<std::uint8_t> packet(total);
    for (std::size_t i = 0; i < total; ++i) packet[i] = m_ring[(m_read + i) % kSize];
    return packet;
}

void SendQueue::Advance() {
    if (Empty()) return;
    m_read = (m_read + FrontSize()) % kSize;
}

}  // namespace deskmate::twain
