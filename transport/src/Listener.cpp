/*
 * Owns the listening thread. Start stops any earlier thread and launches Loop on a new Run.
 * Stopping sets that Run's flag, halts the IN pipe to wake the blocked read, and joins the thread,
 * or detaches it when called from that thread. Each thread keeps its Run alive through its own
 * shared pointer.
 */
#include "Listener.h"

#include <memory>
#include <new>
#include <system_error>

namespace deskmate::transport {

Listener::~Listener() {
    std::lock_guard lock(m_mutex);
    StopLocked();
}

bool Listener::Start(std::shared_ptr<Device> device,
                     const std::atomic<TovelDataCallback>* callback) {
    std::lock_guard lock(m_mutex);
    StopLocked();
    auto run = std::make_shared<Run>();
    run->device = std::move(device);
    run->callback = callback;
    try {
        m_thread = std::thread(&Listener::Loop, run);
    } catch (const std::system_error&) {
        // The earlier thread is already stopped here, and m_run stays empty, so a later Stop
        // reports that no listener is running.
        return false;
    }
    m_run = std::move(run);
    return true;
}

bool Listener::Stop() {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) return false;
    StopLocked();
    return true;
}

void Listener::StopLocked() {
    if (!m_thread.joinable()) return;
    m_run->stop = true;
    m_run->device->Halt(kPipeIn);
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Closed from inside the data callback: the thread sees the flag when the callback returns.
        m_thread.detach();
    } else {
        m_thread.join();
    }
    m_run.reset();
}

void Listener::Loop(std::shared_ptr<Run> run) {
    // With nothrow, a failed allocation records Failed and ends the thread quietly, where an
    // exception escaping a thread function would call std::terminate.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kInTransferSize]);
    if (!buffer) {
        run->lastError = static_cast<int>(TransferResult::Failed);
        return;
    }
    for (;;) {
        std::uint32_t received = 0;
        const TransferResult result =
            run->device->Transfer(kPipeIn, buffer.get(), kInTransferSize, &received, 0, &run->stop);
        // Checked before the result, so a read ended by Halt during a stop ends the thread without
        // recording an error.
        if (run->stop) return;
        if (result != TransferResult::Ok) {
            run->lastError = static_cast<int>(result);
            return;
        }
        // Loaded anew for each transfer, so a callback replaced or cleared while the thread runs
        // takes effect at the next transfer.
        const TovelDataCallback callback = run->callback->load();
        // A zero-length packet carries nothing a client could take as a packet.
        if (callback != nullptr && received > 0) callback(buffer.get(), received);
    }
}

}  // namespace deskmate::transport
