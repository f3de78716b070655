#include "twain/SendQueue.h"

#include "protocol/Packet.h"

namespace deskmate::twain {

bool SendQueue::Put(std::span<const std::uint8_t> packet) {
    // One slot stays free: a full ring would look empty.
    if (packet.size() < protocol::kFrameOverhead + 1 || packet.size() > kSize - 1 - Used()) {
        return false;
    }
    for (const std::uint8_t byte : packet) {
        m_ring[m_write] = byte;
        m_write = (m_write + 1) % kSize;
    }
    return true;
}

std::vector<std::uint8_t> SendQueue::Peek() const {
    if (Empty()) return {};
    std::uint8_t lengthField[4];
    for (std::size_t i = 0; i < 4; ++i) lengthField[i] = m_ring[(m_read + i) % kSize];
    const std::size_t total =
        std::size_t{protocol::ReadLe32(lengthField)} + protocol::kFrameOverhead;
    std::vector<std::uint8_t> packet(total);
    for (std::size_t i = 0; i < total; ++i) packet[i] = m_ring[(m_read + i) % kSize];
    return packet;
}

void SendQueue::Advance() {
    if (Empty()) return;
    std::uint8_t lengthField[4];
    for (std::size_t i = 0; i < 4; ++i) lengthField[i] = m_ring[(m_read + i) % kSize];
    m_read = (m_read + protocol::ReadLe32(lengthField) + protocol::kFrameOverhead) % kSize;
}

}  // namespace deskmate::twain
