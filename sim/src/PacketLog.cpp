/*
 * Keeps a bounded, mutex-guarded history of the packets crossing the simulated link and formats
 * them as log lines. Add stamps each record with a running index, drops the oldest records beyond
 * capacity and wakes any waiters. WaitFor blocks until a matching record at or after a given index
 * appears, or until the timeout. Count returns how many records were ever added, not how many are
 * kept, so it can serve as the `from` mark for a later wait.
 */
#include "sim/PacketLog.h"

#include <optional>
#include <span>
#include <sstream>

#include "protocol/Codes.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Packet.h"

namespace deskmate::sim {

namespace {

// Space-separated uppercase hex of at most limit bytes, with the total appended when cut short;
// e.g. {0x0A, 0xFF} gives " 0A FF".
std::string Hex(std::span<const std::uint8_t> bytes, std::size_t limit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

}  // namespace

// A board-to-host packet that decodes as an image header is summed up by size and colour.
// Otherwise the short form shows at most 16 bytes after the frame head, while EveryByte shows
// every byte, the head included.
std::string DescribePacket(const PacketRecord& r, PacketDetail detail) {
    std::ostringstream line;
    line << (r.direction == Direction::HostToBoard ? "-> " : "<- ") << protocol::CodeName(r.code);
    const std::span<const std::uint8_t> bytes(r.bytes);
    const std::optional<protocol::ImageHeader> image =
        r.direction == Direction::BoardToHost ? protocol::DecodeImageHeader(bytes) : std::nullopt;
    if (image) {
        line << " height " << image->height << " width " << image->width
             << (image->IsColor() ? " colour" : " grey") << ", " << r.totalBytes << " bytes";
        if (detail == PacketDetail::EveryByte) line << " |" << Hex(bytes, bytes.size());
    } else if (detail == PacketDetail::EveryByte) {
        line << " |" << Hex(bytes, bytes.size());
    } else if (bytes.size() > protocol::kFrameHeadSize) {
        line << Hex(bytes.subspan(protocol::kFrameHeadSize), 16);
    }
    if (!r.good)
        line << (r.direction == Direction::HostToBoard ? "  [bad packet, ignored]"
                                                       : "  [sent faulty]");
    return line.str();
}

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

// Reads m_records without taking the lock, so the caller must hold m_mutex; WaitFor calls it from
// the wait predicate, where the lock is held.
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
    m_added.wait_for(lock, timeout,
                     [&] { return (found = Find(direction, code, from)).has_value(); });
    return found;
}

}  // namespace deskmate::sim
