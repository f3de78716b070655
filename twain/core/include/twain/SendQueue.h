#pragma once
// The acquisition's send queue: a 64-byte ring of whole command packets. Equal read and write
// indices mean empty. A packet that does not fit beside what waits is not queued.
//
// Used on the acquisition window's thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace deskmate::twain {

class SendQueue {
  public:
    static constexpr std::size_t kSize = 64;

    bool Empty() const { return m_read == m_write; }
    void Clear() { m_read = m_write = 0; }
    // False when the packet is shorter than a frame or does not fit.
    bool Put(std::span<const std::uint8_t> packet);
    // The next packet (its length field + 5 bytes), left in the queue until Advance.
    std::vector<std::uint8_t> Peek() const;
    void Advance();

  private:
    std::size_t Used() const { return (m_write + kSize - m_read) % kSize; }
    // The size of the packet at the front (its length field + 5).
    std::size_t FrontSize() const;

    std::array<std::uint8_t, kSize> m_ring{};
    std::size_t m_read = 0;
    std::size_t m_write = 0;
};

}  // namespace deskmate::twain
