/*
 * Rate-limits status queries: Sent records each query's time, and Delay stretches a wanted wait so
 * no more than kQueriesPerWindow fall in one kWindow.
 */
#include "twain/StatusPacer.h"

#include <algorithm>

namespace deskmate::twain {

StatusPacer::Duration StatusPacer::Delay(Clock::time_point now, Duration wanted) const {
    wanted = std::max(wanted, Duration::zero());
    if (m_count < kQueriesPerWindow) return wanted;
    // Once the record is full, the oldest recorded query sets the earliest allowed time.
    const Clock::time_point allowed = m_sent.front() + kWindow;
    const auto budget = std::chrono::ceil<Duration>(allowed - now);
    return std::max(wanted, budget);
}

std::optional<StatusPacer::Duration> StatusPacer::ScanRemaining(Duration elapsed, int percent) {
    // E.g. 1000 elapsed at 30 percent gives (70000 + 29) / 30 = 2334 remaining.
    if (percent <= 0 || percent >= 100 || elapsed <= Duration::zero()) return std::nullopt;
    // Rounded up: a millisecond early would find the board still scanning.
    return Duration((elapsed.count() * (100 - percent) + percent - 1) / percent);
}

void StatusPacer::Sent(Clock::time_point now) {
    std::shift_left(m_sent.begin(), m_sent.end(), 1);
    m_sent.back() = now;
    m_count = std::min(m_count + 1, kQueriesPerWindow);
}

}  // namespace deskmate::twain
