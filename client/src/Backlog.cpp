/*
 * Admit charges each item its payload plus kItemCost against the limit through a compare-exchange
 * loop, and reports only the first refusal of a run; Release takes the same cost back, held at
 * zero, and re-arms that report.
 */
#include "client/Backlog.h"

namespace deskmate::client {

Backlog::Admission Backlog::Admit(std::size_t payload) {
    const std::size_t cost = payload + kItemCost;
    std::size_t pending = m_pending.load();
    do {
        if (pending + cost > m_limit) {
            return m_dropReported.exchange(true) ? Admission::Dropped : Admission::DroppedFirst;
        }
    } while (!m_pending.compare_exchange_weak(pending, pending + cost));
    return Admission::Admitted;
}

void Backlog::Release(std::size_t payload) {
    const std::size_t cost = payload + kItemCost;
    std::size_t pending = m_pending.load();
    // On success `pending` keeps the value before the subtraction, so `pending <= cost` below
    // means the count is now zero.
    while (!m_pending.compare_exchange_weak(pending, pending >= cost ? pending - cost : 0)) {
    }
    // Caught up: the next overflow is a new one and is reported again.
    if (pending <= cost) m_dropReported = false;
}

}  // namespace deskmate::client
