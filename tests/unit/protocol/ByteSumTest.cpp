// The wide byte sums against the plain loop: every length around the vector widths and their
// unrolled blocks, every start offset within a vector, and a running sum carried in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "protocol/ByteSum.h"

namespace {

using namespace deskmate::protocol;

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // High bytes dominate, so a lane that drops carries or a tail added twice shows.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xF0 + (i * 2654435761u >> 11) % 16);
    return bytes;
}

TEST(ByteSum, EveryFormMatchesThePlainLoopForEveryLengthAndAlignment) {
    const auto bytes = Pattern(1 << 14);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (std::size_t n : {511u, 512u, 513u, 4095u, 4096u, 4097u, 16000u}) lengths.push_back(n);
    for (std::size_t offset = 0; offset < 33; ++offset) {
        for (std::size_t n : lengths) {
            if (offset + n > bytes.size()) continue;
            const std::span<const std::uint8_t> span(bytes.data() + offset, n);
            for (std::uint8_t running : {std::uint8_t{0}, std::uint8_t{0xC3}}) {
                const std::uint8_t expected = bytesum::Scalar(span, running);
                EXPECT_EQ(bytesum::Best(span, running), expected) << offset << "+" << n;
#if DESKMATE_BYTESUM_X86
                EXPECT_EQ(bytesum::Sse2(span, running), expected) << offset << "+" << n;
                if (bytesum::HasAvx2()) {
                    EXPECT_EQ(bytesum::Avx2(span, running), expected) << offset << "+" << n;
                }
#endif
            }
        }
    }
}

// The copy beside the sum: the same sum, every byte copied, nothing written past the end.
TEST(ByteSum, CopyAndSumCopiesEveryByteAndSumsAsThePlainLoop) {
    const auto bytes = Pattern(1 << 13);
    for (std::size_t offset = 0; offset < 33; offset += 3) {
        for (std::size_t n = 0; n <= 4200; n += n < 300 ? 1 : 97) {
            if (offset + n > bytes.size()) continue;
            const std::span<const std::uint8_t> span(bytes.data() + offset, n);
            std::vector<std::uint8_t> to(n + 64, 0x5A);
            const std::uint8_t sum = bytesum::CopyAndSum(to.data() + 1, span, 0xC3);
            EXPECT_EQ(sum, bytesum::Scalar(span, 0xC3)) << offset << "+" << n;
            EXPECT_TRUE(std::equal(span.begin(), span.end(), to.begin() + 1)) << offset << "+" << n;
            EXPECT_EQ(to[0], 0x5A) << offset << "+" << n;
            EXPECT_TRUE(std::all_of(to.begin() + 1 + static_cast<std::ptrdiff_t>(n), to.end(),
                                    [](std::uint8_t b) { return b == 0x5A; }))
                << offset << "+" << n;
        }
    }
}

}  // namespace
