#pragma once
// libusb access: hotplug arrival and removal of the matching board, handled on the backend's own
// event thread (the notification thread), which also drives libusb's event handling.

#include <libusb.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "Backend.h"
#include "UsbContext.h"

namespace deskmate::transport {

class UsbDevice;

class UsbBackend final : public Backend {
  public:
    UsbBackend() = default;
    ~UsbBackend() override;

    bool Open(std::uint16_t vendorId, std::uint16_t productId, BackendEvents& events) override;
    void Close() override;
    void RequestClose() override;

  private:
    static int LIBUSB_CALL OnHotplug(libusb_context* context, libusb_device* device,
                                     libusb_hotplug_event event, void* self);
    void Run();
    void DeliverQueued();

    std::shared_ptr<UsbContext> m_context;
    BackendEvents* m_events = nullptr;
    libusb_hotplug_callback_handle m_hotplug = 0;
    bool m_hotplugRegistered = false;
    std::atomic<bool> m_closing = false;
    std::thread m_thread;

    // Hotplug callbacks run on whichever thread handles libusb's events (and, for a board
    // already present, inside the registration): they only queue, the event thread delivers.
    std::mutex m_queueMutex;
    std::deque<std::pair<libusb_hotplug_event, libusb_device*>> m_queue;

    std::shared_ptr<UsbDevice> m_device;  // event thread only
    // The board as it arrived while another program held it: claimed again on every turn of
    // the event thread until it is ours or goes away (event thread only).
    libusb_device* m_heldElsewhere = nullptr;
    void TryHeldBoard();
    void ForgetHeldBoard();
};

}  // namespace deskmate::transport
