/*
 * Opens a board through libusb and runs bulk transfers on it as asynchronous transfers that the
 * calling thread waits out itself. Open reads the first alternate setting of the first interface,
 * records its bulk endpoints, then opens the board and claims that interface. When the claim
 * fails, Open reports whether the interface was busy. Each submitted transfer is listed in
 * m_inFlight under m_mutex; Halt cancels a pipe's listed transfers, and Abandon cancels all of
 * them and sets m_gone, after which Transfer fails. Each device holds the shared context, so
 * libusb_exit waits until its handle is closed.
 */
#include "UsbDevice.h"

#include <algorithm>
#include <atomic>

namespace deskmate::transport {

namespace {

// A transfer's completion as two threads see it: the callback runs on whichever thread handles
// libusb's events (often the backend's own event thread, not the one waiting here), so the
// waiting loop reads an atomic; the plain flag is only what libusb itself waits on.
struct Completion {
    std::atomic<bool> done{false};
    int forLibusb = 0;
};

void LIBUSB_CALL MarkCompleted(libusb_transfer* transfer) {
    auto* completion = static_cast<Completion*>(transfer->user_data);
    completion->forLibusb = 1;
    // The release store pairs with Transfer's acquire load, so status and actual_length are
    // visible to the waiting thread.
    completion->done.store(true, std::memory_order_release);
}

TransferResult FromStatus(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return TransferResult::Ok;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return TransferResult::TimedOut;
        case LIBUSB_TRANSFER_OVERFLOW:
            return TransferResult::Overflow;
        case LIBUSB_TRANSFER_CANCELLED:
            return TransferResult::Cancelled;
        default:
            return TransferResult::Failed;
    }
}

}  // namespace

std::shared_ptr<UsbDevice> UsbDevice::Open(std::shared_ptr<UsbContext> context,
                                           libusb_device* device, bool* busy) {
    if (busy != nullptr) *busy = false;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS || config == nullptr)
        return nullptr;
    int interfaceNumber = -1;
    std::set<std::uint8_t> endpoints;
    // Only interface 0 is examined, so HasEndpoint is false for the endpoints of any other
    // interface.
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        // A freshly claimed interface is in its first alternate setting.
        const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
        interfaceNumber = setting.bInterfaceNumber;
        for (int i = 0; i < setting.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& endpoint = setting.endpoint[i];
            // The direction bit stays in the address, so 0x81 and 0x01 are separate entries;
            // interrupt, isochronous and control endpoints are skipped.
            if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK)
                endpoints.insert(endpoint.bEndpointAddress);
        }
    }
    libusb_free_config_descriptor(config);
    if (interfaceNumber < 0) return nullptr;

    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != LIBUSB_SUCCESS) return nullptr;
    // libusb detaches a kernel driver bound to the interface when it is claimed.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (const int claimed = libusb_claim_interface(handle, interfaceNumber);
        claimed != LIBUSB_SUCCESS) {
        // For example, LIBUSB_ERROR_ACCESS gives null with busy false, so the backend drops the
        // board instead of retrying it.
        if (busy != nullptr) *busy = claimed == LIBUSB_ERROR_BUSY;
        libusb_close(handle);
        return nullptr;
    }
    return std::shared_ptr<UsbDevice>(
        new UsbDevice(std::move(context), handle, interfaceNumber, std::move(endpoints)));
}

UsbDevice::UsbDevice(std::shared_ptr<UsbContext> context, libusb_device_handle* handle,
                     int interfaceNumber, std::set<std::uint8_t> endpoints)
    : m_context(std::move(context)),
      m_handle(handle),
      m_interface(interfaceNumber),
      m_endpoints(std::move(endpoints)) {}

UsbDevice::~UsbDevice() {
    libusb_release_interface(m_handle, m_interface);
    libusb_close(m_handle);
}

bool UsbDevice::HasEndpoint(std::uint8_t endpoint) const {
    return m_endpoints.count(endpoint) != 0;
}

TransferResult UsbDevice::Transfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                                   std::uint32_t* transferred, std::uint32_t timeoutMs,
                                   const std::atomic<bool>* cancel) {
    *transferred = 0;
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (transfer == nullptr) return TransferResult::Failed;
    Completion completion;
    libusb_fill_bulk_transfer(transfer, m_handle, endpoint, data, static_cast<int>(length),
                              MarkCompleted, &completion, timeoutMs);
    {
        // Submitting under the lock that Halt takes: a halt either sees this transfer or the
        // flag that it set before, never neither.
        std::lock_guard lock(m_mutex);
        // An abandoned device fails before anything is submitted; a cancel flag that is already
        // set yields Cancelled.
        if (m_gone || (cancel != nullptr && *cancel)) {
            libusb_free_transfer(transfer);
            return m_gone ? TransferResult::Failed : TransferResult::Cancelled;
        }
        const int submitted = libusb_submit_transfer(transfer);
        if (submitted != LIBUSB_SUCCESS) {
            libusb_free_transfer(transfer);
            return TransferResult::Failed;
        }
        m_inFlight.push_back(transfer);
    }
    // Events are handled on this thread until this transfer's callback runs; callbacks of other
    // transfers may run here too.
    while (!completion.done.load(std::memory_order_acquire)) {
        const int handled =
            libusb_handle_events_completed(m_context->context, &completion.forLibusb);
        // On an event-handling error the transfer is cancelled so that its callback still runs and
        // ends the loop; an interruption only repeats the wait.
        if (handled < 0 && handled != LIBUSB_ERROR_INTERRUPTED) libusb_cancel_transfer(transfer);
    }
    {
        std::lock_guard lock(m_mutex);
        // The entry is removed before the transfer is freed, so Halt and Abandon never touch a
        // freed transfer.
        m_inFlight.erase(std::remove(m_inFlight.begin(), m_inFlight.end(), transfer),
                         m_inFlight.end());
    }
    TransferResult result = FromStatus(transfer->status);
    const int actual = transfer->actual_length;
    libusb_free_transfer(transfer);
    // Cancelled reaches the caller only when its own cancel flag is set; a cancel from Halt or
    // Abandon alone reads as Failed.
    if (result == TransferResult::Cancelled && (cancel == nullptr || !*cancel))
        result = TransferResult::Failed;  // cancelled because the board went away
    if (result == TransferResult::Ok || result == TransferResult::TimedOut)
        *transferred = static_cast<std::uint32_t>(actual);
    return result;
}

void UsbDevice::Halt(std::uint8_t endpoint) {
    std::lock_guard lock(m_mutex);
    for (libusb_transfer* transfer : m_inFlight) {
        // Each waiting Transfer on this endpoint ends as Cancelled, or as Failed when its caller's
        // flag is clear.
        if (transfer->endpoint == endpoint) libusb_cancel_transfer(transfer);
    }
}

bool UsbDevice::ResetPipe(std::uint8_t endpoint) {
    // After Abandon, both ResetPipe and Reset return false without using the handle.
    return !m_gone && libusb_clear_halt(m_handle, endpoint) == LIBUSB_SUCCESS;
}

bool UsbDevice::Reset() {
    return !m_gone && libusb_reset_device(m_handle) == LIBUSB_SUCCESS;
}

void UsbDevice::Abandon() {
    std::lock_guard lock(m_mutex);
    m_gone = true;
    // Waiting transfers end as Failed unless their own cancel flag is set, and later calls are
    // refused before they are submitted.
    for (libusb_transfer* transfer : m_inFlight) libusb_cancel_transfer(transfer);
}

}  // namespace deskmate::transport
