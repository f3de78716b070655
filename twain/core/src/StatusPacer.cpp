#include "twain/StatusPacer.h"

#include <algorithm>

namespace deskmate::twain {

StatusPacer::Duration StatusPacer::Delay(Clock::time_point now, Duration wanted) const {
    wanted = std::max(wanted, Duration::zero());
    if (m_count < kQueriesPerWindow) return wanted;
    const Clock::time_point allowed = m_sent.front() + kWindow;
    const auto budget = std::chrono::ceil<Duration>(allowed - now);
    return std::max(wanted, budget);
}

void StatusPacer::Sent(Clock::time_point now) {
    std::shift_left(m_sent.begin(), m_sent.end(), 1);
    m_sent.back() = now;
    m_count = std::min(m_count + 1, kQueriesPerWindow);
}

}  // namespace deskmate::twain
