/*
 * Collects what the transport library reports through its callbacks into one process-wide
 * Recorder, which tests read back and wait on. Each Record* callback writes into the static that
 * Recorded() returns. Attach and detach counts are atomics, while the thread ids, transfers and
 * progress share one mutex. RecordData also wakes the condition variable that WaitTransfers sleeps
 * on. Tests call Reset at set-up because the recorder outlives every case.
 */
#include "TovelHarness.h"

#include <numeric>

namespace deskmate::transport::test {

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    // Bytes wrap modulo 256: Pattern(258, 250) runs 250 to 255, then 0 to 251.
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

std::vector<std::vector<std::uint8_t>> Recorder::Transfers() {
    std::lock_guard lock(mutex);
    return transfers;
}

bool Recorder::WaitTransfers(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return transfers.size() >= count; });
}

void Recorder::Reset() {
    attaches = 0;
    detaches = 0;
    std::lock_guard lock(mutex);
    notifyThread = {};
    transfers.clear();
    dataThread = {};
    progress.clear();
}

Recorder& Recorded() {
    static Recorder recorder;
    return recorder;
}

void RecordAttach() {
    Recorder& recorder = Recorded();
    {
        std::lock_guard lock(recorder.mutex);
        recorder.notifyThread = std::this_thread::get_id();
    }
    ++recorder.attaches;
}

void RecordDetach() {
    Recorder& recorder = Recorded();
    {
        std::lock_guard lock(recorder.mutex);
        recorder.notifyThread = std::this_thread::get_id();
    }
    ++recorder.detaches;
}

void RecordData(unsigned char* data, std::uint32_t count) {
    Recorder& recorder = Recorded();
    std::lock_guard lock(recorder.mutex);
    recorder.dataThread = std::this_thread::get_id();
    recorder.transfers.emplace_back(data, data + count);
    recorder.changed.notify_all();
}

void RecordProgress(std::int32_t percent) {
    Recorder& recorder = Recorded();
    std::lock_guard lock(recorder.mutex);
    recorder.progress.push_back(percent);
}

}  // namespace deskmate::transport::test
