/*
 * Two plain reference loops. PlainCopyAndSum copies each transfer, back to back, into one fresh
 * heap buffer of totalBytes and keeps a byte sum that wraps modulo 256. PlainColumnsToRows turns
 * column groups into bitmap rows padded to a stride.
 */
#include "PlainCopyAndSum.h"

#include <cstring>
#include <memory>

namespace floors {

// totalBytes must be at least the sum of the transfer sizes and above zero, since the copy writes
// from offset 0 onward and the return reads buffer[totalBytes - 1].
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

namespace floors {

// Needs stride >= a. Output row r, pixel c comes from byte b - 1 - r of group c. With b = 3, row 0
// takes the last byte of every group and row 2 the first, so the rows come out in reverse byte
// order.
void PlainColumnsToRows(const std::uint8_t* groups, std::uint32_t a, std::uint32_t b,
                        std::uint8_t* rows, std::uint32_t stride) {
    for (std::uint32_t r = 0; r < b; ++r) {
        std::uint8_t* row = rows + std::size_t{r} * stride;
        for (std::uint32_t c = 0; c < a; ++c) row[c] = groups[std::size_t{c} * b + (b - 1 - r)];
        // Each row's tail, from pixel a up to stride, is filled with 0xFF.
        std::memset(row + a, 0xFF, stride - a);
    }
}

}  // namespace floors
