#pragma once
// The pace of the simulated USB link: how many bytes a second it carries, both directions
// together (full speed is one shared bus). The socket between host and simulator is many times
// faster than any real board's link; a paced link makes a whole scan take the time it takes on a
// full-speed port, so timings and progress can be seen as a user meets them.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace deskmate::sim {

class LinkPacer {
  public:
    using Clock = std::chrono::steady_clock;

    // 0: unlimited (the default).
    void SetBytesPerSecond(std::uint64_t bytesPerSecond);
    std::uint64_t BytesPerSecond() const { return m_bytesPerSecond; }

    // `bytes` crossed the link: waits until a link of this pace would have carried them. Short
    // debts are kept and paid together, so 64-byte chunks do not each cost a sleep.
    void Carry(std::size_t bytes);

    // How many bytes the link carries in `span` at this pace (at least one IN transfer's worth
    // when paced; `unlimited` when not), to size the pieces an image is sent in.
    std::size_t BytesIn(std::chrono::milliseconds span, std::size_t unlimited) const;

  private:
    std::uint64_t m_bytesPerSecond = 0;
    Clock::time_point m_free{};  // when the link has carried everything accounted so far
};

}  // namespace deskmate::sim
