#include "PlainCopyAndSum.h"

#include <cstring>
#include <memory>

namespace floors {

std::uint8_t PlainCopyAndSum(std::span<const std::span<const std::uint8_t>> transfers,
                             std::size_t totalBytes) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[totalBytes]);
    std::size_t at = 0;
    std::uint8_t sum = 0;
    for (const auto transfer : transfers) {
        std::memcpy(buffer.get() + at, transfer.data(), transfer.size());
        for (const std::uint8_t b : transfer) sum = static_cast<std::uint8_t>(sum + b);
        at += transfer.size();
    }
    // The last byte read back, so the copy cannot be left out.
    return static_cast<std::uint8_t>(sum + buffer[totalBytes - 1]);
}

}  // namespace floors
