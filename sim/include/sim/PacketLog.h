#pragma once
// Every packet that crossed the link, in order, with a bounded wait for a packet of a code.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace deskmate::sim {

enum class Direction { HostToBoard, BoardToHost };

struct PacketRecord {
    std::size_t index = 0;  // position in the whole conversation, counting from 0
    Direction direction = Direction::HostToBoard;
    std::uint8_t code = 0;
    // The packet as it crossed the link. For the image packet only its 11-byte header transfer;
    // `totalBytes` then gives the whole packet.
    std::vector<std::uint8_t> bytes;
    std::size_t totalBytes = 0;
    bool good = true;  // host packets: the checksum matched (bad ones get no answer)
    std::chrono::steady_clock::time_point time{};
};

// How much of a packet a log line shows: its parameters (the first 16 bytes after the 6-byte
// head), or every byte that crossed the link, head included, so that two runs can be compared
// byte for byte.
enum class PacketDetail { Parameters, EveryByte };

// One line for a person watching the link: direction, code name, bytes in hex (the image
// packet by its size), and whether the packet was faulty.
std::string DescribePacket(const PacketRecord& record,
                           PacketDetail detail = PacketDetail::Parameters);

// Thread-safe. Keeps the most recent `capacity` records.
class PacketLog {
  public:
    explicit PacketLog(std::size_t capacity = 100000) : m_capacity(capacity) {}

    void Add(PacketRecord record);
    void Clear();
    std::vector<PacketRecord> Records() const;
    // Number of records ever added (the index the next one gets).
    std::size_t Count() const;

    // The first record with index >= `from` of that direction and code; waits up to `timeout`
    // for it to arrive. Nothing when it did not arrive in time.
    std::optional<PacketRecord> WaitFor(Direction direction, std::uint8_t code,
                                        std::chrono::milliseconds timeout,
                                        std::size_t from = 0) const;

  private:
    std::optional<PacketRecord> Find(Direction direction, std::uint8_t code,
                                     std::size_t from) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::deque<PacketRecord> m_records;
    std::size_t m_next = 0;
    std::size_t m_capacity = 0;
};

}  // namespace deskmate::sim
