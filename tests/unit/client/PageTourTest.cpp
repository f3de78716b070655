// The page tour of an all-pages scan, driven by a small R-35 that answers the tour's keys the way
// the board does: a key starts a move, the status shows the sheet moving, then standby on the
// new page.

#include <gtest/gtest.h>

#include <vector>

#include "client/PageTour.h"
#include "protocol/BoardStates.h"
#include "protocol/Keys.h"

namespace deskmate::client {
namespace {

using Kind = PageTour::Step::Kind;
constexpr std::uint8_t kBack = 5;
constexpr std::uint8_t kForward = 6;

struct TinyR35 {
    int page = 1;
    int moveLeft = 0;  // status replies until a move ends
    int target = 1;
    int keysToDrop = 0;  // the next keys get lost on the way
    std::uint8_t error = 0;
    std::vector<std::uint8_t> keys;

    protocol::Status Status() {
        protocol::Status s;
        s.error = error;
        s.state = protocol::kStateStandby;
        if (moveLeft > 0) {
            s.state = --moveLeft > 0 ? protocol::kStatePageMove : protocol::kStatePageMoveEnd;
            if (moveLeft == 0) page = target;
        }
        s.currentPage = static_cast<std::uint8_t>(page);
        s.destinationPage = static_cast<std::uint8_t>(target);
        return s;
    }
    void Key(std::uint8_t key) {
        keys.push_back(key);
        if (keysToDrop > 0) {
            --keysToDrop;
            return;
        }
        if (key == kForward) target = page + 1;
        if (key == kBack) target = page - 1;
        moveLeft = 3;
    }
};

struct TourRun {
    std::vector<int> scanned;  // pages in the order they were scanned
    Kind end = Kind::Poll;
};

// Drives the tour to its end; `onScan` may cancel or fail the page instead of scanning it.
template <typename OnScan>
TourRun Drive(PageTour& tour, TinyR35& board, OnScan onScan) {
    TourRun run;
    for (int replies = 0; replies < 500; ++replies) {
        const PageTour::Step step = tour.Next(board.Status());
        switch (step.kind) {
            case Kind::Poll:
                break;
            case Kind::Key:
                board.Key(step.key);
                break;
            case Kind::Scan:
                EXPECT_EQ(step.page, board.page);
                run.scanned.push_back(step.page);
                onScan(tour, step.page);
                break;
            case Kind::Finished:
            case Kind::Failed:
                run.end = step.kind;
                return run;
        }
    }
    ADD_FAILURE() << "the tour never ended";
    return run;
}

TEST(PageTour, ScansPagesOneToFourInOrderAndReturnsHomeFromEveryStart) {
    for (const int home : {1, 2, 4, 5}) {
        SCOPED_TRACE(home);
        TinyR35 board;
        board.page = board.target = home;
        PageTour tour;
        const TourRun run = Drive(tour, board, [](PageTour& t, int) { t.PageScanned(); });
        EXPECT_EQ(run.scanned, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(run.end, Kind::Finished);
        EXPECT_EQ(board.page, home);
        EXPECT_EQ(tour.HomePage(), home);
        EXPECT_EQ(tour.ScannedPages(), 4);
        EXPECT_FALSE(tour.Cancelled());
        // Only page keys, one page each, and no more than the walk needs.
        const int walk = (home - 1) + 3 + (home >= 4 ? home - 4 : 4 - home);
        EXPECT_EQ(static_cast<int>(board.keys.size()), walk);
    }
}

TEST(PageTour, CancelOrFailureTurnsHomeKeepingThePagesScanned) {
    struct Case {
        const char* name;
        bool fail;  // else cancel
        int onPage;
        int scanned;
    };
    for (const Case c :
         {Case{"cancel between pages", false, 3, 2}, Case{"cancel on the first page", false, 1, 0},
          Case{"page 3 fails", true, 3, 2}}) {
        SCOPED_TRACE(c.name);
        TinyR35 board;
        board.page = board.target = 2;
        PageTour tour;
        const TourRun run = Drive(tour, board, [&](PageTour& t, int page) {
            if (page != c.onPage) return t.PageScanned();
            c.fail ? t.PageFailed() : t.Cancel();
        });
        EXPECT_EQ(run.end, Kind::Finished);
        EXPECT_EQ(board.page, 2);
        EXPECT_EQ(tour.ScannedPages(), c.scanned);
        EXPECT_EQ(tour.FailedPage(), c.fail ? c.onPage : 0);
        EXPECT_EQ(tour.Cancelled(), !c.fail);
        EXPECT_EQ(run.scanned.back(), c.onPage);  // nothing after the page that ended it
    }
}

TEST(PageTour, ALostKeyIsSentAgainButAMoveUnderWayIsNotDoubled) {
    TinyR35 board;
    board.page = board.target = 1;
    board.keysToDrop = 1;
    PageTour tour;
    const TourRun run = Drive(tour, board, [](PageTour& t, int) { t.PageScanned(); });
    EXPECT_EQ(run.scanned, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(board.page, 1);
    // Home from 4 is three back keys, and the lost forward key once more: 3 + 1 + 3.
    EXPECT_EQ(board.keys.size(), 7u);
}

TEST(PageTour, ABoardErrorEndsTheTourNamingThePageItWasGoingTo) {
    TinyR35 board;
    PageTour tour;
    const TourRun run = Drive(tour, board, [&](PageTour& t, int page) {
        t.PageScanned();
        if (page == 2) board.error = 9;
    });
    EXPECT_EQ(run.end, Kind::Failed);
    EXPECT_EQ(tour.ScannedPages(), 2);
    EXPECT_EQ(tour.FailedPage(), 3);
    EXPECT_TRUE(tour.Done());
}

TEST(PageTour, ABusyBoardIsStoppedBeforeAnyPageKey) {
    PageTour tour;
    protocol::Status busy;
    busy.state = protocol::kStateBusy;
    busy.currentPage = 3;
    EXPECT_EQ(tour.Next(busy), (PageTour::Step{Kind::Key, protocol::kStopKeyNumber}));
    protocol::Status standby = busy;
    standby.state = protocol::kStateStandby;
    EXPECT_EQ(tour.Next(standby), (PageTour::Step{Kind::Key, kBack}));
    EXPECT_EQ(tour.HomePage(), 3);
}

}  // namespace
}  // namespace deskmate::client
