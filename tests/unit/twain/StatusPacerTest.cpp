// The data source's budget of status queries: never more than two in any second, and a query
// wanted at once goes out at once while the budget has room.

#include <gtest/gtest.h>

#include <vector>

#include "twain/StatusPacer.h"

namespace deskmate::twain {
namespace {

using Ms = StatusPacer::Duration;

TEST(StatusPacerTest, AQueryWaitsOnlyForTheBudgetOrWhatWasWanted) {
    struct Case {
        const char* what;
        std::vector<int> sentAtMs;
        int nowMs;
        int wantedMs;
        int expectedMs;
    };
    const Case cases[] = {
        {"nothing asked yet", {}, 0, 0, 0},
        {"one in the window leaves room for a second", {0}, 10, 0, 0},
        {"two in the window: the third waits for the older to leave it", {0, 10}, 20, 0, 980},
        {"the older has left the window", {0, 10}, 1000, 0, 0},
        {"a wanted period longer than the budget's wait", {0, 10}, 20, 1500, 1500},
        {"a wanted period shorter than the budget's wait", {0, 10}, 20, 500, 980},
        {"only the last two count", {0, 400, 900}, 1000, 0, 400},
        {"a negative wish is now", {}, 0, -5, 0},
    };
    for (const Case& c : cases) {
        StatusPacer pacer;
        const StatusPacer::Clock::time_point start{};
        for (int at : c.sentAtMs) pacer.Sent(start + Ms(at));
        EXPECT_EQ(pacer.Delay(start + Ms(c.nowMs), Ms(c.wantedMs)), Ms(c.expectedMs)) << c.what;
    }
}

// Following its own advice, a poller never exceeds the budget, whatever it wants.
TEST(StatusPacerTest, QueriesSentWhenAllowedNeverExceedTwoInAnySecond) {
    StatusPacer pacer;
    StatusPacer::Clock::time_point now{};
    std::vector<StatusPacer::Clock::time_point> sent;
    for (int i = 0; i < 50; ++i) {
        now += pacer.Delay(now, Ms(i % 3 == 0 ? 0 : 120));
        pacer.Sent(now);
        sent.push_back(now);
    }
    for (std::size_t i = 2; i < sent.size(); ++i) {
        EXPECT_GE(sent[i] - sent[i - 2], StatusPacer::kWindow) << "query " << i;
    }
}

// The board counts its scan's progress evenly and drops the fraction. Whatever the scan's length
// and the moment it is asked, the end estimated from that progress is never before the true end
// (a query then would find the board still scanning and spend the budget), and no later than
// the one percent the board's figure hides.
TEST(StatusPacerTest, TheScanEndFromTheBoardsProgressIsNeverEarly) {
    for (const int scanMs : {700, 2000, 2345, 10000}) {
        for (int elapsedMs = 1; elapsedMs < scanMs; elapsedMs += 37) {
            const int percent = 100 * elapsedMs / scanMs;
            const auto remaining = StatusPacer::ScanRemaining(Ms(elapsedMs), percent);
            if (percent == 0) {
                EXPECT_FALSE(remaining) << scanMs << " ms scan at " << elapsedMs;
                continue;
            }
            ASSERT_TRUE(remaining) << scanMs << " ms scan at " << elapsedMs;
            const int end = elapsedMs + int(remaining->count());
            EXPECT_GE(end, scanMs) << elapsedMs << " ms into a " << scanMs << " ms scan";
            EXPECT_LE(end, scanMs + 100 * elapsedMs / (percent * (percent + 1)) + 1)
                << elapsedMs << " ms into a " << scanMs << " ms scan";
        }
    }
    EXPECT_FALSE(StatusPacer::ScanRemaining(Ms(1500), 100)) << "done: nothing to go by";
}

}  // namespace
}  // namespace deskmate::twain
