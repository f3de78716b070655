#pragma once
// The sentinel exchange that shows the simulated board has caught up with the host, so a test
// proves that something did not happen by what the board's log does not hold, never by waiting
// for time to pass. For tests that link the simulator.

#include <cstddef>
#include <functional>
#include <optional>

#include "Eventually.h"
#include "protocol/Codes.h"
#include "sim/BoardSimulator.h"

namespace deskmate::testing {

// `ask` makes the host write `sentinel`, a query nothing else writes at that point (the versions,
// once the board is identified: the panel poll asks for the status, so a status query could be
// anybody's). The link keeps the order and the board answers what it reads before reading on, so
// once the sentinel's answer is in the log, every packet the host wrote before it is there too,
// with its answer. Returns the log index of the sentinel's query (what the host wrote before it
// lies below), nothing when the board did not answer within the hang guard.
inline std::optional<std::size_t> AwaitSentinel(
    const sim::BoardSimulator& board, const std::function<void()>& ask,
    protocol::Code sentinel = protocol::Code::Versions) {
    const std::size_t from = board.RecordCount();
    ask();
    const auto query = board.WaitForPacket(sim::Direction::HostToBoard, sentinel, kHangGuard, from);
    if (!query) return std::nullopt;
    if (!board.WaitForPacket(sim::Direction::BoardToHost, sentinel, kHangGuard, query->index))
        return std::nullopt;
    return query->index;
}

}  // namespace deskmate::testing
