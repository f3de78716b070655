#pragma once
// A bound on what the listening thread has handed to the user's thread and the user has not
// handled yet. A board that keeps sending full 4 KB transfers while the user's thread is busy
// (a modal dialog, a long write) would otherwise make the queue between the two threads grow
// without limit. Past the bound a reply is dropped; the first drop of a run is reported so the
// user can treat it as a bad packet, and the report is armed again once the user has caught up.
//
// Threads: Admit on the listening thread, Release on the user's thread; lock-free.

#include <atomic>
#include <cstddef>

namespace deskmate::client {

class Backlog {
  public:
    // What one handed-over item costs beyond its payload: an empty reply or a bad-packet report
    // is bounded too.
    static constexpr std::size_t kItemCost = 64;
    static constexpr std::size_t kDefaultLimit = 256 * 1024;

    enum class Admission {
        Admitted,      // hand it over; Release(payload) once handled
        Dropped,       // over the bound: do not hand it over
        DroppedFirst,  // as Dropped, and the first drop since the user caught up: report it
    };

    explicit Backlog(std::size_t limit = kDefaultLimit) : m_limit(limit) {}

    Admission Admit(std::size_t payload);
    // Counts an item whatever the bound: the one report of a drop, released like the others.
    void Charge(std::size_t payload) { m_pending += payload + kItemCost; }
    void Release(std::size_t payload);

    std::size_t Pending() const { return m_pending.load(); }
    std::size_t Limit() const { return m_limit; }

  private:
    const std::size_t m_limit;
    std::atomic<std::size_t> m_pending{0};
    std::atomic<bool> m_dropReported{false};
};

}  // namespace deskmate::client
