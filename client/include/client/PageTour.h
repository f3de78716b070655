#pragma once
// Every page of an R-35 in one action: which pages are scanned, in which order, and how the
// sheet is walked to each with the page keys, judged from the board's status replies alone. The
// tour only decides; whoever holds the link asks for the status, hands each reply to Next, sends
// the key it names and scans when it says so (the image window through the application's
// session, deskmate-scan and the SANE backend through their own links).
//
// The R-35's last page is the projection screen, which the board does not scan, so a tour takes
// pages 1 to 4 and then brings the sheet back to the page it stood on when the tour began. A
// cancel or a failed page turns the tour homewards at once; the pages scanned so far stay
// counted.
//
// Threads: one caller at a time; no locking.

#include <cstdint>

#include "protocol/Replies.h"

namespace deskmate::client {

class PageTour {
  public:
    static constexpr int kFirstPage = 1;
    static constexpr int kLastPage = 4;  // page 5 is the projection screen
    static constexpr int kPageCount = kLastPage - kFirstPage + 1;
    // Status replies that may still show the sheet standing where it stood after a page key,
    // before the board reports the move; after them the key counts as lost and is sent again.
    static constexpr int kRepliesPerKey = 3;

    struct Step {
        enum class Kind {
            Poll,      // ask for the status again (after the caller's poll interval)
            Key,       // send key `key`, then poll
            Scan,      // the sheet stands on `page`: scan it, then PageScanned or PageFailed
            Finished,  // the sheet is back where it started; the tour is over
            Failed,    // the board reports error `error`: the tour ends where the sheet is
        };
        Kind kind = Kind::Poll;
        std::uint8_t key = 0;
        int page = 0;
        std::uint8_t error = 0;
        bool operator==(const Step&) const = default;
    };

    // What to do after the status reply `status`. The first reply fixes the home page.
    Step Next(const protocol::Status& status);

    // The page of the last Scan step was scanned; the tour walks on (or home after the last).
    void PageScanned();
    // The page of the last Scan step failed: the tour walks home; FailedPage names the page.
    void PageFailed();
    // Stop scanning; the sheet still goes home. A cancel before the first scan leaves no pages.
    void Cancel();

    // The page the tour goes to next (1 to 4), or 0 once it is walking home or done.
    int TargetPage() const { return m_homeward ? 0 : m_page; }
    int HomePage() const { return m_home; }
    int ScannedPages() const { return m_scanned; }
    int FailedPage() const { return m_failedPage; }
    bool Cancelled() const { return m_cancelled; }
    bool Homeward() const { return m_homeward; }
    bool Done() const { return m_done; }

  private:
    int m_home = 0;  // 0 until the first reply
    int m_page = kFirstPage;
    int m_scanned = 0;
    int m_failedPage = 0;
    int m_repliesSinceKey = -1;  // -1: no key waits for its move
    bool m_homeward = false;
    bool m_cancelled = false;
    bool m_done = false;
};

}  // namespace deskmate::client
