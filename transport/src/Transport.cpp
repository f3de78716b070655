#include "Transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "EventPump.h"

namespace deskmate::transport {

namespace {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kTimedOut = 2;
constexpr std::int32_t kOverflow = 3;
constexpr std::int32_t kNoCallback = 4;

// Set while the client's attach or detach notification runs on the notification thread.
thread_local bool tInNotification = false;
}  // namespace

Transport& Transport::Instance() {
    static Transport* instance = new Transport;
    return *instance;
}

std::int32_t Transport::Init(TovelNotify attach, TovelNotify detach) {
    m_dataCallback = nullptr;
    m_attach = attach;
    m_detach = detach;
    m_connected = 0;
    return kOk;
}

std::int32_t Transport::Open(std::uint16_t vendorId, std::uint16_t productId) {
    ReplaceBackend(nullptr);
    std::unique_ptr<Backend> backend = CreateBackend();
    if (!backend->Open(vendorId, productId, *this)) return kFailed;
    return ReplaceBackend(std::move(backend)) ? kOk : kFailed;
}

std::int32_t Transport::Close() {
    ReplaceBackend(nullptr);
    // The handle is released with the backend; a listener still running keeps its own reference
    // until its failed read ends it.
    std::lock_guard deviceLock(m_deviceMutex);
    m_device.reset();
    return kOk;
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
    if (callback == nullptr) return kNoCallback;
    m_dataCallback = callback;
    std::shared_ptr<Device> device = CurrentDevice();
    if (!device || !device->HasEndpoint(kPipeIn)) return kFailed;
    std::fputs("Start listening to pipe\n", stdout);
    std::fflush(stdout);
    return m_listener.Start(std::move(device), &m_dataCallback) ? kOk : kFailed;
}

std::int32_t Transport::CloseListen() {
    return m_listener.Stop() ? kOk : kFailed;
}

std::int32_t Transport::Write(const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                              TovelProgress progress) {
    if (data == nullptr && length > 0) return kFailed;
    // The whole packet goes to the device that was there when it started: a board plugged in
    // again meanwhile must not receive the second half of a packet.
    const std::shared_ptr<Device> device = CurrentDevice();
    if (!device) return kFailed;
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[kOutChunkSize]);
    if (!chunk) return kFailed;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t sent = 0;
    do {
        const std::uint32_t size = std::min(length - sent, kOutChunkSize);
        if (size > 0) std::memcpy(chunk.get(), bytes + sent, size);
        if (!device->HasEndpoint(kPipeOut)) return kFailed;
        std::uint32_t transferred = 0;
        const TransferResult result =
            device->Transfer(kPipeOut, chunk.get(), size, &transferred, timeoutMs, nullptr);
        if (result == TransferResult::TimedOut) return kTimedOut;
        if (result != TransferResult::Ok || transferred != size) return kFailed;
        sent += size;
        PumpCallerEvents();
        if (progress != nullptr) {
            const auto percent =
                length == 0 ? 100 : static_cast<std::int32_t>(std::uint64_t{sent} * 100 / length);
            progress(percent);
        }
    } while (sent < length);
    return kOk;
}

std::int32_t Transport::Read(void* buffer, std::uint32_t length, std::uint32_t* count,
                             std::uint32_t timeoutMs) {
    if (count == nullptr || (buffer == nullptr && length > 0)) return kFailed;
    const std::shared_ptr<Device> device = CurrentDevice();
    if (!device || !device->HasEndpoint(kPipeIn)) return kFailed;
    std::unique_ptr<std::uint8_t[]> own(new (std::nothrow)
                                            std::uint8_t[std::max<std::uint32_t>(length, 1)]);
    if (!own) return kFailed;
    std::uint32_t received = 0;
    const TransferResult result =
        device->Transfer(kPipeIn, own.get(), length, &received, timeoutMs, nullptr);
    switch (result) {
        case TransferResult::Ok:
            break;
        case TransferResult::TimedOut:
            return kTimedOut;
        case TransferResult::Overflow:
            return kOverflow;
        default:
            return kFailed;
    }
    if (received > length) return kOverflow;
    if (received > 0) std::memcpy(buffer, own.get(), received);
    *count = received;
    return kOk;
}

std::int32_t Transport::ResetPipe() {
    const std::shared_ptr<Device> device = CurrentDevice();
    if (!device || !device->ResetPipe(kPipeIn) || !device->ResetPipe(kPipeOut)) return kFailed;
    return kOk;
}

std::int32_t Transport::ResetDevice() {
    const std::shared_ptr<Device> device = CurrentDevice();
    return device && device->Reset() ? kOk : kFailed;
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
