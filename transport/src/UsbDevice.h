#pragma once
// A board opened through libusb: the active configuration's interface claimed, its endpoints
// noted. Transfers are submitted asynchronously and waited for, so that a pending read can be
// cancelled from another thread.

#include <libusb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "Device.h"
#include "UsbContext.h"

namespace deskmate::transport {

class UsbDevice final : public Device {
  public:
    // Opens and claims the device; null when it cannot be used (no access, no interface), and
    // then `busy` (when given) tells whether another program holds its interface.
    static std::shared_ptr<UsbDevice> Open(std::shared_ptr<UsbContext> context,
                                           libusb_device* device, bool* busy = nullptr);
    ~UsbDevice() override;
    UsbDevice(const UsbDevice&) = delete;
    UsbDevice& operator=(const UsbDevice&) = delete;

    bool HasEndpoint(std::uint8_t endpoint) const override;
    TransferResult Transfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                            std::uint32_t* transferred, std::uint32_t timeoutMs,
                            const std::atomic<bool>* cancel) override;
    void Halt(std::uint8_t endpoint) override;
    bool ResetPipe(std::uint8_t endpoint) override;
    bool Reset() override;
    void Abandon() override;

    libusb_device* UsbHandleDevice() const { return libusb_get_device(m_handle); }

  private:
    UsbDevice(std::shared_ptr<UsbContext> context, libusb_device_handle* handle,
              int interfaceNumber, std::set<std::uint8_t> endpoints);

    std::shared_ptr<UsbContext> m_context;
    libusb_device_handle* m_handle = nullptr;
    int m_interface = -1;
    std::set<std::uint8_t> m_endpoints;

    std::mutex m_mutex;  // guards the list of submitted transfers
    std::vector<libusb_transfer*> m_inFlight;
    std::atomic<bool> m_gone = false;
};

}  // namespace deskmate::transport
