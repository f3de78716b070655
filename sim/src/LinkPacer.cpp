/*
 * Paces simulated traffic: Carry pushes a "link free" time forward by each transfer's duration and
 * sleeps only once the accumulated debt reaches 2 ms; BytesIn turns a time span into a byte budget
 * at the set pace.
 */
#include "LinkPacer.h"

#include <algorithm>
#include <thread>

namespace deskmate::sim {
namespace {

// Debts below this are not slept off at once: a sleep is never that precise anyway.
constexpr auto kSmallestSleep = std::chrono::milliseconds(2);

}  // namespace

void LinkPacer::SetBytesPerSecond(std::uint64_t bytesPerSecond) {
    m_bytesPerSecond = bytesPerSecond;
    m_free = {};
}

void LinkPacer::Carry(std::size_t bytes) {
    if (m_bytesPerSecond == 0 || bytes == 0) return;
    const Clock::time_point now = Clock::now();
    const auto duration = std::chrono::nanoseconds(
        static_cast<std::int64_t>(bytes * 1'000'000'000.0 / double(m_bytesPerSecond)));
    // Taking the later of m_free and now stops idle time being banked as credit. E.g. at 1,000,000
    // bytes a second a 64-byte chunk adds 64 µs, so about 32 chunks pile up before one sleep pays
    // them off.
    m_free = std::max(m_free, now) + std::chrono::duration_cast<Clock::duration>(duration);
    if (m_free - now >= kSmallestSleep) std::this_thread::sleep_until(m_free);
}

std::size_t LinkPacer::BytesIn(std::chrono::milliseconds span, std::size_t unlimited) const {
    if (m_bytesPerSecond == 0) return unlimited;
    const auto bytes =
        static_cast<std::size_t>(m_bytesPerSecond * std::uint64_t(span.count()) / 1000);
    return std::max<std::size_t>(bytes, 1);
}

}  // namespace deskmate::sim
