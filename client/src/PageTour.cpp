#include "client/PageTour.h"

#include "protocol/BoardStates.h"
#include "protocol/ErrorCodes.h"
#include "protocol/Keys.h"

namespace deskmate::client {

namespace {

constexpr int kBoardPages = 5;

std::uint8_t PageKey(protocol::BoardKey key) {
    return protocol::KeyNumber(protocol::ModelFamily::R35, key).value_or(protocol::kStopKeyNumber);
}

}  // namespace

PageTour::Step PageTour::Next(const protocol::Status& status) {
    using Kind = Step::Kind;
    if (m_done) return {Kind::Finished};
    if (m_home == 0) {
        const int page = status.currentPage;
        m_home = page >= 1 && page <= kBoardPages ? page : kFirstPage;
    }
    if (status.error != protocol::kNoError) {
        // A board showing an error moves no sheet; the tour ends where the sheet stands.
        if (!m_homeward) m_failedPage = m_page;
        m_homeward = true;
        m_done = true;
        return {Kind::Failed, 0, 0, status.error};
    }
    if (status.state == protocol::kStateBusy) {
        // As on the panels: a busy board takes the stop key before any other.
        m_repliesSinceKey = -1;
        return {Kind::Key, protocol::kStopKeyNumber};
    }
    if (status.state != protocol::kStateStandby) {
        // Moving (22), settling (29) or busy with an operation of its own: the sheet is not
        // there yet. The caller's time limit ends a wait that never ends.
        if (status.state == protocol::kStatePageMove) m_repliesSinceKey = -1;
        return {Kind::Poll};
    }
    const int target = m_homeward ? m_home : m_page;
    if (status.currentPage == target) {
        m_repliesSinceKey = -1;
        if (m_homeward) {
            m_done = true;
            return {Kind::Finished};
        }
        return {Kind::Scan, 0, target};
    }
    if (m_repliesSinceKey >= 0 && m_repliesSinceKey < kRepliesPerKey) {
        ++m_repliesSinceKey;
        return {Kind::Poll};
    }
    m_repliesSinceKey = 0;
    // One page per key, straight towards the target: no board is asked to wrap round.
    const bool forward = target > status.currentPage;
    return {Kind::Key,
            PageKey(forward ? protocol::BoardKey::PageForward : protocol::BoardKey::PageBack)};
}

void PageTour::PageScanned() {
    if (m_homeward) return;
    ++m_scanned;
    if (m_page >= kLastPage) {
        m_homeward = true;
    } else {
        ++m_page;
    }
}

void PageTour::PageFailed() {
    if (m_homeward) return;
    m_failedPage = m_page;
    m_homeward = true;
}

void PageTour::Cancel() {
    if (m_homeward) return;
    m_cancelled = true;
    m_homeward = true;
}

}  // namespace deskmate::client
