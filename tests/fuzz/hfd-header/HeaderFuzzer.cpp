// libFuzzer entry for the start of a header/footer file: the 33-byte header record and the two
// strip blocks it points at. The input's first three bytes give the file's length (up to the
// items section and a little beyond), the next 33 are the record, and the rest, repeated, fills
// the file, so the blocks the record points at can lie inside it, across its end or beyond. A
// block is drawn only when it lies inside, and drawn blocks pack back into exactly its bytes.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "hfdesigner/HfTypes.h"
#include "hfdesigner/THeaderParam.h"

using namespace deskmate::hfdesigner;

namespace {

constexpr std::size_t kMaxFile = kItemsOffset + 4096;

void CheckBlock(std::span<const std::uint8_t> file, std::uint32_t offset, int height,
                const THeaderParam& packer) {
    static QImage strip(kStripWidth, kHeaderStripHeight, QImage::Format_RGB32);
    const bool drawn = DecodeStripBlock(file, offset, height, strip, 0);
    const std::size_t size = std::size_t{kStripWidth} * static_cast<std::size_t>(height);
    if (drawn != (offset <= file.size() && file.size() - offset >= size)) std::abort();
    if (!drawn) return;
    static std::vector<std::uint8_t> packed(std::size_t{kStripWidth} * kHeaderStripHeight);
    if (packer.EncodeStrip(strip.copy(0, 0, kStripWidth, height), packed) != size) std::abort();
    if (std::memcmp(packed.data(), file.data() + offset, size) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t length = (data[0] | (data[1] << 8) | (data[2] << 16)) % (kMaxFile + 1);
    const std::span<const std::uint8_t> rest(data + 3, size - 3);

    static std::vector<std::uint8_t> buffer(kMaxFile);
    if (rest.empty()) {
        std::fill_n(buffer.begin(), length, 0);
    } else {
        std::size_t filled = std::min(rest.size(), length);
        std::memcpy(buffer.data(), rest.data(), filled);
        while (filled < length) {
            const std::size_t more = std::min(filled, length - filled);
            std::memcpy(buffer.data() + filled, buffer.data(), more);
            filled += more;
        }
    }
    const std::span<const std::uint8_t> file(buffer.data(), length);

    HeaderRecordFields fields;
    if (DecodeHeaderRecord(file, fields) != (length >= kHeaderRecordSize)) std::abort();
    if (length < kHeaderRecordSize) return 0;

    static const THeaderParam packer;
    const bool inside = StripBlocksInFile(file, fields);
    CheckBlock(file, fields.headerOffset, kHeaderStripHeight, packer);
    CheckBlock(file, fields.footerOffset, kFooterStripHeight, packer);
    const bool headerInside =
        fields.headerOffset <= length &&
        length - fields.headerOffset >= std::size_t{kStripWidth} * kHeaderStripHeight;
    const bool footerInside =
        fields.footerOffset <= length &&
        length - fields.footerOffset >= std::size_t{kStripWidth} * kFooterStripHeight;
    if (inside != (headerInside && footerInside)) std::abort();
    return 0;
}
