#pragma once
// When the data source may ask the board for its status next. The board is asked at most
// kQueriesPerWindow times in any kWindow (the main panel polls it at that pace too), yet a state
// change the source has just caused (the scan started, the image in) is asked about at once
// when that budget allows rather than a whole poll period later.
//
// Used on the acquisition window's thread only; times come from the caller, so the rule is
// checked without a clock.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace deskmate::twain {

class StatusPacer {
  public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    static constexpr std::size_t kQueriesPerWindow = 2;
    static constexpr Duration kWindow{1000};

    // How long from `now` until a query may go out, but not sooner than `wanted` from `now`.
    Duration Delay(Clock::time_point now, Duration wanted) const;
    // A query went out at `now`.
    void Sent(Clock::time_point now);

    // How long the board's scan still runs, from the progress in percent it reported `elapsed`
    // after the scan command; none without a progress to go by (0 or 100). The board counts its
    // progress evenly over the scan and drops the fraction, so the estimate is never before the
    // scan's true end: a query sent then finds the board done rather than spending the budget.
    static std::optional<Duration> ScanRemaining(Duration elapsed, int percent);

  private:
    // The last kQueriesPerWindow queries, oldest first; unset ones are the epoch.
    std::array<Clock::time_point, kQueriesPerWindow> m_sent{};
    std::size_t m_count = 0;
};

}  // namespace deskmate::twain
