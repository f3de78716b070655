/*
 * Walk polls the board through the host and feeds each status to the tour, sending the keys it
 * asks for. It stops when the tour asks for a scan, finishes or fails, or when the poll limit or a
 * lost connection ends it. Run scans that page, reports the result to the tour and walks again.
 * The outcome combines the tour's counters with the flags Walk set.
 */
#include "scan/AllPagesScan.h"

namespace deskmate::scan {

AllPagesOutcome AllPagesScan::Run() {
    AllPagesOutcome outcome;
    int page = 0;
    while (Walk(&page, outcome)) {
        // The index counts the pages already scanned: with two scanned, this page is told as 3 of
        // kPageCount.
        m_host.PageProgress(page, m_tour.ScannedPages() + 1, client::PageTour::kPageCount);
        switch (m_host.ScanPage(page)) {
            case PageScan::Scanned:
                m_tour.PageScanned();
                // A cancel pressed during a successful scan is passed to the tour only after the
                // page is counted.
                if (m_host.CancelRequested()) m_tour.Cancel();
                break;
            case PageScan::Cancelled:
                m_tour.Cancel();
                break;
            case PageScan::Failed:
                m_tour.PageFailed();
                break;
            case PageScan::BoardGone:
                m_tour.PageFailed();
                outcome.boardGone = true;
                break;
        }
        // A lost board ends the run at once, with no further walk.
        if (outcome.boardGone) break;
    }
    outcome.scanned = m_tour.ScannedPages();
    outcome.failedPage = m_tour.FailedPage();
    outcome.cancelled = m_tour.Cancelled();
    return outcome;
}

bool AllPagesScan::Walk(int* page, AllPagesOutcome& outcome) {
    using Kind = client::PageTour::Step::Kind;
    for (int polls = 0; polls < m_pollLimit; ++polls) {
        if (!m_host.Connected()) {
            outcome.boardGone = true;
            if (!m_tour.Homeward()) m_tour.PageFailed();
            return false;
        }
        // The cancel is checked before every poll, so it takes effect partway through a walk.
        if (m_host.CancelRequested()) m_tour.Cancel();
        const std::optional<protocol::Status> status = m_host.AskStatus();
        if (status) {
            const client::PageTour::Step step = m_tour.Next(*status);
            switch (step.kind) {
                case Kind::Scan:
                    *page = step.page;
                    return true;
                case Kind::Finished:
                    outcome.home = true;
                    return false;
                case Kind::Failed:
                    outcome.boardError = step.error;
                    return false;
                case Kind::Key:
                    m_host.SendKey(step.key);
                    break;
                case Kind::Poll:
                    break;
            }
        }
        // The pause also follows a missed status answer, so a silent board still uses up the poll
        // limit.
        m_host.WaitPoll();
    }
    // The sheet never arrived: the page it was going to failed.
    if (!m_tour.Homeward()) m_tour.PageFailed();
    return false;
}

}  // namespace deskmate::scan
