#pragma once
// What every Tovel test records through the library's callbacks, and the waits for it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "tovel.h"

namespace deskmate::transport::test {

using namespace std::chrono_literals;
using ::deskmate::testing::Eventually;
using ::deskmate::testing::kHangGuard;

// The board's vendor and product identifiers.
constexpr std::uint16_t kVendor = 0x1335;
constexpr std::uint16_t kProduct = 0x1006;

// `size` bytes counting up from `seed`, so that a misplaced chunk shows.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 0);

struct Recorder {
    std::atomic<int> attaches = 0;
    std::atomic<int> detaches = 0;
    std::thread::id notifyThread;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint8_t>> transfers;
    std::thread::id dataThread;
    std::vector<std::int32_t> progress;

    std::vector<std::vector<std::uint8_t>> Transfers();
    bool WaitTransfers(std::size_t count, std::chrono::milliseconds limit = kHangGuard);
    void Reset();
};

Recorder& Recorded();

// Callbacks for the library that write into Recorded().
void RecordAttach();
void RecordDetach();
void RecordData(unsigned char* data, std::uint32_t count);
void RecordProgress(std::int32_t percent);

}  // namespace deskmate::transport::test
