#pragma once
// The board simulator as a device: connects to the simulator's socket and keeps trying while
// opened, so an unplugged board (no socket, connection refused) arrives when it is plugged in
// again. A hello naming the opened identifiers is the arrival; a closed connection the removal.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Backend.h"

namespace deskmate::transport {

class SimDevice;

class SimBackend final : public Backend {
  public:
    explicit SimBackend(std::string socketPath);
    ~SimBackend() override;

    bool Open(std::uint16_t vendorId, std::uint16_t productId, BackendEvents& events) override;
    void Close() override;
    void RequestClose() override;

  private:
    void Run();
    int Connect();
    // True for a hello naming the opened identifiers; `ackFd` gets the descriptor it carries
    // (the board's acknowledgements of OUT chunks), or -1.
    bool AwaitHello(int socket, int* ackFd);
    // Returns when the connection closes (true) or the backend closes (false).
    bool AwaitRemoval(const SimDevice& device);
    bool Pause(int milliseconds);

    std::string m_path;
    std::uint16_t m_vendorId = 0;
    std::uint16_t m_productId = 0;
    BackendEvents* m_events = nullptr;
    int m_wakeEvent = -1;
    std::atomic<bool> m_closing = false;
    std::thread m_thread;
};

}  // namespace deskmate::transport
