#pragma once
// The board's end of the link in the transport contract suite: what the suite does to a board,
// whichever backend carries the link (a socket peer for the simulator backend, a umockdev board
// for libusb).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace deskmate::transport::test {

class BoardEnd {
  public:
    using Bytes = std::vector<std::uint8_t>;

    virtual ~BoardEnd() = default;
    virtual void Plug() = 0;
    // The host sees a removal.
    virtual void Unplug() = 0;
    // Waits (bounded) until the host holds the plugged-in board open.
    virtual bool WaitConnected() = 0;
    // Stops (or resumes) taking OUT chunks.
    virtual void SetStalled(bool stalled) = 0;
    // Waits (bounded) until a chunk the host is writing waits, untaken, on the stalled board:
    // the host's write cannot have returned.
    virtual bool WaitChunkHeld() = 0;
    // One IN transfer for the host.
    virtual void Send(const Bytes& transfer) = 0;
    // The OUT chunks taken so far, once at least `count` have come (or a bounded wait ended).
    virtual std::vector<Bytes> OutChunks(std::size_t count) = 0;
};

// One backend the suite runs against: its name and how a test makes its board end.
struct ContractBackend {
    std::string name;
    // Empty when the backend can run here; otherwise why the tests are skipped.
    std::function<std::string()> unavailable;
    std::function<std::unique_ptr<BoardEnd>()> makeBoard;
};

// Names the backend in the test list instead of dumping its bytes.
inline void PrintTo(const ContractBackend& backend, std::ostream* out) {
    *out << backend.name;
}

}  // namespace deskmate::transport::test
