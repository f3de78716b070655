#pragma once
// The internal interface every access layer fills: watch for one device, deliver its arrival and
// removal on the backend's own notification thread, and hand out Device objects for transfers.

#include <cstdint>
#include <memory>

#include "Device.h"

namespace deskmate::transport {

// Implemented by the library core; called on the backend's notification thread only.
class BackendEvents {
  public:
    virtual ~BackendEvents() = default;
    virtual void OnAttach(std::shared_ptr<Device> device) = 0;
    virtual void OnDetach(const std::shared_ptr<Device>& device) = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Starts the notification thread; a board already present arrives on it as well.
    // False when arrival and removal cannot be delivered.
    virtual bool Open(std::uint16_t vendorId, std::uint16_t productId, BackendEvents& events) = 0;
    // Stops the notification thread and releases the device; no notification afterwards.
    virtual void Close() = 0;
    // Asks the notification thread to end without waiting for it: the only way to close from a
    // notification, which runs on that thread. Close() still has to follow, from another thread.
    virtual void RequestClose() = 0;
};

// The simulator backend when TOVEL_SIMULATOR names a socket, otherwise libusb.
std::unique_ptr<Backend> CreateBackend();

}  // namespace deskmate::transport
