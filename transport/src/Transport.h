#pragma once
// The library's process-wide state and the logic behind each export. One device, one client per
// process; the attach and detach notifications arrive on the backend's notification thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Backend.h"
#include "Listener.h"
#include "tovel.h"

namespace deskmate::transport {

class Transport final : public BackendEvents {
  public:
    // Never destroyed: backend threads may still run while the process exits. Lives in the
    // library's own memory, which goes when the library is unloaded.
    static Transport& Instance();

    std::int32_t Init(TovelNotify attach, TovelNotify detach);
    std::int32_t Open(std::uint16_t vendorId, std::uint16_t productId);
    std::int32_t Close();
    std::int32_t Listen(TovelDataCallback callback);
    std::int32_t CloseListen();
    std::int32_t Write(const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                       TovelProgress progress);
    std::int32_t Read(void* buffer, std::uint32_t length, std::uint32_t* count,
                      std::uint32_t timeoutMs);
    std::int32_t IsConnected() const { return m_connected.load(); }
    std::int32_t ResetPipe();
    std::int32_t ResetDevice();

    void OnAttach(std::shared_ptr<Device> device) override;
    void OnDetach(const std::shared_ptr<Device>& device) override;

  private:
    Transport() = default;
    std::shared_ptr<Device> CurrentDevice();

    std::atomic<TovelNotify> m_attach = nullptr;
    std::atomic<TovelNotify> m_detach = nullptr;
    std::atomic<TovelDataCallback> m_dataCallback = nullptr;
    std::atomic<std::int32_t> m_connected = 0;
    // Whether tovelListen prints its line; hosts whose stdout is data switch it off.
    std::atomic<bool> m_announceListener = true;

    std::mutex m_deviceMutex;
    std::shared_ptr<Device> m_device;

    // Replaces the backend (with null on close). From inside a notification the old one can only
    // be asked to stop; it is retired and joined by the next call from another thread.
    // False when a notification found another thread closing the library.
    bool ReplaceBackend(std::unique_ptr<Backend> next);

    std::mutex m_backendMutex;
    std::unique_ptr<Backend> m_backend;
    std::vector<std::unique_ptr<Backend>> m_retired;

    Listener m_listener;
};

}  // namespace deskmate::transport
