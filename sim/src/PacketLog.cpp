#include "sim/PacketLog.h"

namespace deskmate::sim {

void PacketLog::Add(PacketRecord record) {
    {
        std::lock_guard lock(m_mutex);
        record.index = m_next++;
        m_records.push_back(std::move(record));
        while (m_records.size() > m_capacity) m_records.pop_front();
    }
    m_added.notify_all();
}

void PacketLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

std::vector<PacketRecord> PacketLog::Records() const {
    std::lock_guard lock(m_mutex);
    return {m_records.begin(), m_records.end()};
}

std::size_t PacketLog::Count() const {
    std::lock_guard lock(m_mutex);
    return m_next;
}

std::optional<PacketRecord> PacketLog::Find(Direction direction, std::uint8_t code,
                                            std::size_t from) const {
    for (const PacketRecord& r : m_records)
        if (r.index >= from && r.direction == direction && r.code == code) return r;
    return std::nullopt;
}

std::optional<PacketRecord> PacketLog::WaitFor(Direction direction, std::uint8_t code,
                                               std::chrono::milliseconds timeout,
                                               std::size_t from) const {
    std::unique_lock lock(m_mutex);
    std::optional<PacketRecord> found;
    m_added.wait_for(lock, timeout, [&] { return (found = Find(direction, code, from)).has_value(); });
    return found;
}

}  // namespace deskmate::sim
