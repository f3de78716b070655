#pragma once
// "Scan all pages" of the R-35 apart from any widget: the page tour walks the sheet with the
// page keys, judged by the board's page status as the control panel follows it, and at each of
// pages 1 to 4 the host runs the one-page scan. Progress is told per page; a cancel is seen
// between the polls of a walk and after each page; the sheet goes back to the page it stood on
// whatever ended the run, unless the board went away.

#include <cstdint>
#include <optional>

#include "client/PageTour.h"
#include "protocol/Replies.h"

namespace deskmate::scan {

enum class PageScan { Scanned, Failed, Cancelled, BoardGone };

// What the run drives. GUI thread; WaitPoll and ScanPage serve events, so a Cancel pressed
// meanwhile arrives.
class AllPagesHost {
  public:
    virtual ~AllPagesHost() = default;
    // The board's status, asked for now; nothing when no answer came in time.
    virtual std::optional<protocol::Status> AskStatus() = 0;
    // Sends key `number`; false when it could not be written.
    virtual bool SendKey(std::uint8_t number) = 0;
    // The pause between two status requests.
    virtual void WaitPoll() = 0;
    // The sheet stands on `page` (the `index`-th of `count`): told before its scan.
    virtual void PageProgress(int page, int index, int count) = 0;
    // The one-page scan of the page the sheet stands on; the host keeps the sheet.
    virtual PageScan ScanPage(int page) = 0;
    virtual bool CancelRequested() = 0;
    // True while the board is connected.
    virtual bool Connected() = 0;
};

struct AllPagesOutcome {
    int scanned = 0;         // pages 1 to `scanned` were scanned
    int failedPage = 0;      // the page that failed (0: none)
    bool cancelled = false;  // the user stopped the run
    bool boardGone = false;  // the board went away (the sheet stays where it is)
    bool home = false;       // the sheet is back on the page it stood on
    std::uint8_t boardError = 0;
};

class AllPagesScan {
  public:
    // `pollLimit`: status requests a walk to one page may take before the run gives up.
    AllPagesScan(AllPagesHost& host, int pollLimit) : m_host(host), m_pollLimit(pollLimit) {}

    AllPagesOutcome Run();

  private:
    // Walks until the tour says to scan (true, the page in *page) or ends (false).
    bool Walk(int* page, AllPagesOutcome& outcome);

    AllPagesHost& m_host;
    int m_pollLimit;
    client::PageTour m_tour;
};

}  // namespace deskmate::scan
