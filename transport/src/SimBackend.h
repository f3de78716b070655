#pragma once
// The board simulator as a device: connects to the simulator's socket and keeps trying while
// opened, so an unplugged board (no socket, connection refused) arrives when it is plugged in
// again. A hello naming the opened identifiers is the arrival; a closed connection the removal.
// A missing socket is waited for with an inotify watch on its folder, so a board plugged in is
// seen as its socket appears, not on the next look; where the folder cannot be watched, or the
// socket is there but refuses or is held by another host (neither tells us when that ends), it
// is looked for again every 50 ms.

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
    // A connected socket, or -1 with errno from socket() or connect().
    int Connect();
    // Watches the socket's folder for the socket appearing; false where it cannot be watched.
    bool WatchFolder();
    // Waits until the socket's folder changes, `milliseconds` pass (-1: no limit) or the backend
    // closes; false once it closes.
    bool AwaitFolderChange(int milliseconds);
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
    int m_folderEvents = -1;  // inotify descriptor
    int m_folderWatch = -1;
    std::atomic<bool> m_closing = false;
    std::thread m_thread;
};

}  // namespace deskmate::transport
