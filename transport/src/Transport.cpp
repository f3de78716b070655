#include "Transport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace deskmate::transport {

namespace {
// Set while the client's attach or detach notification runs on the notification thread.
thread_local bool tInNotification = false;
}  // namespace

Transport& Transport::Instance() {
    // Never destroyed (backend threads may still run while the process exits), and kept in the
    // library's own memory rather than on the heap: a TWAIN data source that links the library is
    // unloaded after each acquisition, and the library with it, which then gives the memory back.
    alignas(Transport) static unsigned char storage[sizeof(Transport)];
    static Transport* instance = new (storage) Transport;
    return *instance;
}

std::int32_t Transport::Init(TovelNotify attach, TovelNotify detach) {
    m_dataCallback = nullptr;
    m_attach = attach;
    m_detach = detach;
    m_connected = 0;
    return TOVEL_SUCCESS;
}

std::int32_t Transport::Open(std::uint16_t vendorId, std::uint16_t productId) {
    const char* quiet = std::getenv(TOVEL_QUIET_ENV);
    m_announceListener = quiet == nullptr || quiet[0] == '\0' || std::strcmp(quiet, "0") == 0;
    ReplaceBackend(nullptr);
    std::unique_ptr<Backend> backend = CreateBackend();
    if (!backend->Open(vendorId, productId, *this)) return TOVEL_FAILURE;
    return ReplaceBackend(std::move(backend)) ? TOVEL_SUCCESS : TOVEL_FAILURE;
}

std::int32_t Transport::Close() {
    ReplaceBackend(nullptr);
    // The handle is released with the backend; a listener still running keeps its own reference
    // until its failed read ends it.
    std::lock_guard deviceLock(m_deviceMutex);
    m_device.reset();
    return TOVEL_SUCCESS;
}

bool Transport::ReplaceBackend(std::unique_ptr<Backend> next) {
    if (tInNotification) {
        // Another thread holding the lock may be joining this very thread to close it.
        std::unique_lock lock(m_backendMutex, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        if (m_backend) {
            m_backend->RequestClose();
            m_retired.push_back(std::move(m_backend));
        }
        m_backend = std::move(next);
        return true;
    }
    std::lock_guard lock(m_backendMutex);
    for (std::unique_ptr<Backend>& retired : m_retired) retired->Close();
    m_retired.clear();
    if (m_backend) {
        m_backend->Close();
        m_backend.reset();
    }
    m_backend = std::move(next);
    return true;
}

std::int32_t Transport::Listen(TovelDataCallback callback) {
    if (callback == nullptr) return TOVEL_NO_DATA_HANDLER;
    m_dataCallback = callback;
    std::shared_ptr<Device> device = CurrentDevice();
    if (!device || !device->HasEndpoint(kPipeIn)) return TOVEL_FAILURE;
    if (m_announceListener) {
        std::fputs("Start listening to pipe\n", stdout);
        std::fflush(stdout);
    }
    return m_listener.Start(std::move(device), &m_dataCallback) ? TOVEL_SUCCESS : TOVEL_FAILURE;
}

std::int32_t Transport::CloseListen() {
    return m_listener.Stop() ? TOVEL_SUCCESS : TOVEL_FAILURE;
}

std::int32_t Transport::Write(const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                              TovelProgress progress) {
    if (data == nullptr && length > 0) return TOVEL_FAILURE;
    // The whole packet goes to the device that was there when it started: a board plugged in
    // again meanwhile must not receive the second half of a packet.
    const std::shared_ptr<Device> device = CurrentDevice();
    if (!device) return TOVEL_FAILURE;
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[kOutChunkSize]);
    if (!chunk) return TOVEL_FAILURE;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t sent = 0;
    do {
        const std::uint32_t size = std::min(length - sent, kOutChunkSize);
        if (size > 0) std::memcpy(chunk.get(), bytes + sent, size);
        if (!device->HasEndpoint(kPipeOut)) return TOVEL_FAILURE;
        std::uint32_t transferred = 0;
        const TransferResult result =
            device->Transfer(kPipeOut, chunk.get(), size, &transferred, timeoutMs, nullptr);
        if (result == TransferResult::TimedOut) return TOVEL_TIMEOUT;
        if (result != TransferResult::Ok || transferred != size) return TOVEL_FAILURE;
        sent += size;
        if (progress != nullptr) {
            const auto percent =
                length == 0 ? 100 : static_cast<std::int32_t>(std::uint64_t{sent} * 100 / length);
            progress(percent);
        }
    } while (sent < length);
    return TOVEL_SUCCESS;
}

std::int32_t Transport::Read(void* buffer, std::uint32_t length, std::uint32_t* count,
                             std::uint32_t timeoutMs) {
    if (count == nullptr || (buffer == nullptr && length > 0)) return TOVEL_FAILURE;
    const std::shared_ptr<Device> device = CurrentDevice();
    if (!device || !device->HasEndpoint(kPipeIn)) return TOVEL_FAILURE;
    std::unique_ptr<std::uint8_t[]> own(new (std::nothrow)
                                            std::uint8_t[std::max<std::uint32_t>(length, 1)]);
    if (!own) return TOVEL_FAILURE;
    std::uint32_t received = 0;
    const TransferResult result =
        device->Transfer(kPipeIn, own.get(), length, &received, timeoutMs, nullptr);
    switch (result) {
        case TransferResult::Ok:
            break;
        case TransferResult::TimedOut:
            return TOVEL_TIMEOUT;
        case TransferResult::Overflow:
            return TOVEL_OVERFLOW;
        default:
            return TOVEL_FAILURE;
    }
    if (received > length) return TOVEL_OVERFLOW;
    if (received > 0) std::memcpy(buffer, own.get(), received);
    *count = received;
    return TOVEL_SUCCESS;
}

std::int32_t Transport::ResetPipe() {
    const std::shared_ptr<Device> device = CurrentDevice();
    if (!device || !device->ResetPipe(kPipeIn) || !device->ResetPipe(kPipeOut))
        return TOVEL_FAILURE;
    return TOVEL_SUCCESS;
}

std::int32_t Transport::ResetDevice() {
    const std::shared_ptr<Device> device = CurrentDevice();
    return device && device->Reset() ? TOVEL_SUCCESS : TOVEL_FAILURE;
}

void Transport::OnAttach(std::shared_ptr<Device> device) {
    {
        std::lock_guard lock(m_deviceMutex);
        m_device = std::move(device);
    }
    m_connected = 1;
    if (const TovelNotify attach = m_attach.load()) {
        tInNotification = true;
        attach();
        tInNotification = false;
    }
}

void Transport::OnDetach(const std::shared_ptr<Device>& device) {
    m_connected = 0;
    {
        std::lock_guard lock(m_deviceMutex);
        if (m_device == device) m_device.reset();
    }
    if (const TovelNotify detach = m_detach.load()) {
        tInNotification = true;
        detach();
        tInNotification = false;
    }
}

std::shared_ptr<Device> Transport::CurrentDevice() {
    std::lock_guard lock(m_deviceMutex);
    return m_device;
}

}  // namespace deskmate::transport
