/*
 * Watches libusb hotplug for the board with the given vendor and product IDs and turns its arrival
 * and removal into OnAttach and OnDetach calls, made on the backend's own thread. Open registers
 * the callback with enumeration, so a board already present gets queued, and only then starts Run.
 * The callback only queues a referenced libusb_device and wakes the event handler. Run drains that
 * queue, retries a board that another program had claimed, and handles libusb events. Close stops
 * the thread, releases what is still held, and lets go of the shared context last.
 */
#include "UsbBackend.h"

#include <system_error>

#include "UsbDevice.h"

namespace deskmate::transport {

UsbBackend::~UsbBackend() {
    Close();
}

bool UsbBackend::Open(std::uint16_t vendorId, std::uint16_t productId, BackendEvents& events) {
    auto context = std::make_shared<UsbContext>();
    // Clearing the pointer keeps UsbContext's destructor from calling libusb_exit on a context
    // that never started.
    if (libusb_init(&context->context) != LIBUSB_SUCCESS) {
        context->context = nullptr;
        return false;
    }
    // Here the local context goes out of scope, and its destructor exits libusb.
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) return false;
    m_context = context;
    m_events = &events;
    m_closing = false;
    // Registration first, so that the board already plugged in is queued before the thread runs.
    const int registered = libusb_hotplug_register_callback(
        context->context,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_ENUMERATE, vendorId, productId, LIBUSB_HOTPLUG_MATCH_ANY,
        &UsbBackend::OnHotplug, this, &m_hotplug);
    if (registered != LIBUSB_SUCCESS) {
        m_context.reset();
        return false;
    }
    m_hotplugRegistered = true;
    try {
        // Run starts only after registration, so the events that enumeration queued are there on
        // its first turn.
        m_thread = std::thread(&UsbBackend::Run, this);
    } catch (const std::system_error&) {
        // The thread never started, so Close only deregisters the callback and drops the context.
        Close();
        return false;
    }
    return true;
}

void UsbBackend::Close() {
    if (!m_context) return;
    if (m_hotplugRegistered) {
        libusb_hotplug_deregister_callback(m_context->context, m_hotplug);
        m_hotplugRegistered = false;
    }
    if (m_thread.joinable()) {
        // RequestClose comes before join, so Run sees m_closing and its 200 ms wait is cut short.
        RequestClose();
        m_thread.join();
    }
    {
        std::lock_guard lock(m_queueMutex);
        // Each queued entry holds a reference taken in OnHotplug that DeliverQueued will now never
        // release.
        for (const auto& [event, device] : m_queue) libusb_unref_device(device);
        m_queue.clear();
    }
    if (m_device) {
        m_device->Abandon();
        m_device.reset();
    }
    ForgetHeldBoard();
    // libusb_exit runs only once every UsbDevice opened in this context has been destroyed as
    // well.
    m_context.reset();
}

void UsbBackend::RequestClose() {
    m_closing = true;
    if (m_context) libusb_interrupt_event_handler(m_context->context);
}

int LIBUSB_CALL UsbBackend::OnHotplug(libusb_context* context, libusb_device* device,
                                      libusb_hotplug_event event, void* self) {
    auto* backend = static_cast<UsbBackend*>(self);
    {
        std::lock_guard lock(backend->m_queueMutex);
        // The extra reference keeps the libusb_device valid after a removal, until DeliverQueued
        // or Close releases it.
        backend->m_queue.emplace_back(event, libusb_ref_device(device));
    }
    libusb_interrupt_event_handler(context);
    return 0;  // stay registered
}

void UsbBackend::Run() {
    while (!m_closing) {
        DeliverQueued();
        TryHeldBoard();
        // At most 200 ms passes between claim attempts on a held board, even when no event
        // interrupts the wait.
        timeval interval{0, 200 * 1000};
        libusb_handle_events_timeout_completed(m_context->context, &interval, nullptr);
    }
}

void UsbBackend::DeliverQueued() {
    while (!m_closing) {
        std::pair<libusb_hotplug_event, libusb_device*> next;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) return;
            next = m_queue.front();
            m_queue.pop_front();
        }
        const auto [event, device] = next;
        if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
            bool busy = false;
            if (auto opened = UsbDevice::Open(m_context, device, &busy)) {
                // A second arrival replaces the current device: the old one is abandoned and gets
                // no OnDetach.
                if (m_device) m_device->Abandon();
                m_device = opened;
                m_events->OnAttach(std::move(opened));
            } else if (busy) {
                // Another program (the application lending it, or a scan of another program)
                // holds it: it arrives here once that program lets go.
                ForgetHeldBoard();
                // The backend takes its own reference here, apart from the queued one released at
                // the end of the loop.
                m_heldElsewhere = libusb_ref_device(device);
            }
        } else if (device == m_heldElsewhere) {
            ForgetHeldBoard();
        } else if (m_device && m_device->UsbHandleDevice() == device) {
            // OnDetach clears the Transport's device only if it is still this one.
            const std::shared_ptr<UsbDevice> gone = std::move(m_device);
            gone->Abandon();
            m_events->OnDetach(gone);
        }
        // Every dequeued event releases its reference, whichever branch ran.
        libusb_unref_device(device);
    }
}

void UsbBackend::TryHeldBoard() {
    if (m_heldElsewhere == nullptr || m_closing) return;
    bool busy = false;
    auto opened = UsbDevice::Open(m_context, m_heldElsewhere, &busy);
    // A board still busy stays held for the next turn. Any other failure drops it until it arrives
    // again.
    if (!opened && busy) return;
    ForgetHeldBoard();
    if (!opened) return;
    if (m_device) m_device->Abandon();
    m_device = opened;
    m_events->OnAttach(std::move(opened));
}

void UsbBackend::ForgetHeldBoard() {
    if (m_heldElsewhere == nullptr) return;
    libusb_unref_device(m_heldElsewhere);
    m_heldElsewhere = nullptr;
}

}  // namespace deskmate::transport
