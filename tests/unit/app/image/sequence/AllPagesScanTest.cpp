// The all-pages run against a small R-35 that moves its sheet one page per key, as the board's
// status shows it: which pages get scanned, what the run reports, and where the sheet ends up.

#include <gtest/gtest.h>

#include <vector>

#include "protocol/BoardStates.h"
#include "scan/AllPagesScan.h"

namespace deskmate::scan {
namespace {

// Key codes the fake reads in SendKey: kForward walks the sheet one page on and kBack one page
// back, while any other key leaves the target at the current page.
constexpr std::uint8_t kBack = 5;
constexpr std::uint8_t kForward = 6;

// The fake board keeps the shown page, the page a key walks to, and the number of status polls the
// walk still takes.
class FakeR35Host : public AllPagesHost {
  public:
    // Board
    int page = 1;
    int target = 1;
    int moveLeft = 0;
    bool keysIgnored = false;
    bool connected = true;
    // Script: what ScanPage answers for a page (Scanned unless listed), when to cancel.
    std::vector<std::pair<int, PageScan>> answers;
    int cancelAfterPage = 0;  // CancelRequested from the scan of this page on
    int unplugOnWalkTo = 0;   // the board goes while the sheet walks to this page
    // Record
    std::vector<int> scanned;
    std::vector<std::pair<int, int>> progress;  // page, index
    int keysAfterEnd = 0;
    bool ended = false;

    // During a walk each poll counts moveLeft down, so from 3 the polls answer page-move,
    // page-move and then page-move-end, and only that last poll sets the page to the target;
    // outside a walk the board answers standby.
    std::optional<protocol::Status> AskStatus() override {
        protocol::Status s;
        s.state = protocol::kStateStandby;
        if (moveLeft > 0) {
            s.state = --moveLeft > 0 ? protocol::kStatePageMove : protocol::kStatePageMoveEnd;
            if (moveLeft == 0) page = target;
        }
        s.currentPage = static_cast<std::uint8_t>(page);
        return s;
    }
    // With keysIgnored a key is accepted but starts no walk, so the page never changes; a walk
    // toward unplugOnWalkTo drops the connection at once, before the first poll.
    bool SendKey(std::uint8_t key) override {
        if (ended) ++keysAfterEnd;
        if (keysIgnored) return true;
        target = key == kForward ? page + 1 : key == kBack ? page - 1 : page;
        if (target == unplugOnWalkTo) connected = false;
        moveLeft = 3;
        return true;
    }
    void WaitPoll() override {}
    void PageProgress(int p, int index, int count) override {
        EXPECT_EQ(count, 4);
        progress.emplace_back(p, index);
    }
    // The run must only scan the page the board shows. The first scripted answer for the page is
    // returned, and BoardGone also drops the connection.
    PageScan ScanPage(int p) override {
        EXPECT_EQ(p, page);
        scanned.push_back(p);
        for (const auto& [at, answer] : answers) {
            if (at != p) continue;
            if (answer == PageScan::BoardGone) connected = false;
            return answer;
        }
        return PageScan::Scanned;
    }
    // Cancel is requested from the moment page cancelAfterPage has been scanned onward; 0 never
    // cancels.
    bool CancelRequested() override {
        return cancelAfterPage > 0 && !scanned.empty() && scanned.back() >= cancelAfterPage;
    }
    bool Connected() override { return connected; }
};

// Starting on page 3, the run must walk back to page 1, since each ScanPage checks the shown page,
// then scan 1 to 4 with progress indexes 1 to 4 of 4 and walk the sheet back to page 3.
TEST(AllPagesScan, FourPagesWithProgressAndTheSheetBackHome) {
    FakeR35Host host;
    host.page = host.target = 3;
    const AllPagesOutcome outcome = AllPagesScan(host, 100).Run();
    EXPECT_EQ(host.scanned, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(outcome.scanned, 4);
    EXPECT_TRUE(outcome.home);
    EXPECT_EQ(host.page, 3);
}

TEST(AllPagesScan, EveryWayARunEndsEarlyKeepsThePagesBeforeIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, PageScan>> answers;
        int cancelAfterPage;
        int unplugOnWalkTo;
        bool keysIgnored;
        // Expected
        std::vector<int> scanned;  // pages handed to ScanPage
        int kept;                  // pages counted as scanned
        int failedPage;
        bool cancelled;
        bool boardGone;
        bool home;
    };
    // All cases start on page 2. A cancel, within a page or between pages, keeps only the pages
    // finished before it and still walks home. A failed page is named in failedPage and the sheet
    // goes home. A lost board names the page being scanned or walked to and never gets home. A
    // sheet that never moves scans nothing and names page 1.
    const Case cases[] = {
        {"cancel between pages", {}, 2, 0, false, {1, 2}, 2, 0, true, false, true},
        {"cancel within page 3",
         {{3, PageScan::Cancelled}},
         0,
         0,
         false,
         {1, 2, 3},
         2,
         0,
         true,
         false,
         true},
        {"page 3 fails", {{3, PageScan::Failed}}, 0, 0, false, {1, 2, 3}, 2, 3, false, false, true},
        {"board gone during page 3",
         {{3, PageScan::BoardGone}},
         0,
         0,
         false,
         {1, 2, 3},
         2,
         3,
         false,
         true,
         false},
        {"board gone on the walk to page 4", {}, 0, 4, false, {1, 2, 3}, 3, 4, false, true, false},
        {"the sheet never moves", {}, 0, 0, true, {}, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeR35Host host;
        host.page = host.target = 2;
        host.answers = c.answers;
        host.cancelAfterPage = c.cancelAfterPage;
        host.unplugOnWalkTo = c.unplugOnWalkTo;
        host.keysIgnored = c.keysIgnored;
        const AllPagesOutcome outcome = AllPagesScan(host, 50).Run();
        host.ended = true;
        EXPECT_EQ(host.scanned, c.scanned);
        EXPECT_EQ(outcome.scanned, c.kept);
        EXPECT_EQ(outcome.failedPage, c.failedPage);
        EXPECT_EQ(outcome.cancelled, c.cancelled);
        EXPECT_EQ(outcome.boardGone, c.boardGone);
        EXPECT_EQ(outcome.home, c.home);
        // The sheet's page is checked only when the run reports it home.
        if (c.home) {
            EXPECT_EQ(host.page, 2);
        }
    }
}

}  // namespace
}  // namespace deskmate::scan
