/*
 * Groups the mask's runs of 1s into marker blobs held in slots, then frees blobs that cannot be
 * markers. Collect feeds runs to Offer row by row, top to bottom. Offer either extends a blob
 * ending in the row above or opens the first free slot. Filter runs after Collect.
 */
#include "projector/BlobTable.h"

#include <algorithm>
#include <cstring>

namespace deskmate::projector {

namespace {

bool Within(int value, int low, int high) {
    return value >= low && value <= high;
}

// The ranges are inclusive, so spans that share a single column overlap.
bool Overlaps(const MarkerBlob& blob, int left, int right) {
    return Within(left, blob.left, blob.right) || Within(right, blob.left, blob.right) ||
           Within(blob.left, left, right) || Within(blob.right, left, right);
}

}  // namespace

void BlobTable::Offer(int left, int right, int y, int width) {
    for (MarkerBlob& blob : m_slots) {
        // Slots fill in order, so the search stops at the first free slot. A run that extends no
        // earlier blob is dropped when its width is out of range or when no slot is free.
        if (blob.IsFree()) {
            if (Within(width, kMinSize, kMaxSize)) blob = MarkerBlob{left, right, y, y, width};
            return;
        }
        if (blob.bottom + 1 == y && Overlaps(blob, left, right)) {
            blob.bottom = y;
            blob.left = std::min(blob.left, left);
            blob.right = std::max(blob.right, right);
            blob.width = std::max(blob.width, width);
            return;
        }
    }
}

void BlobTable::Collect(MaskView mask) {
    Clear();
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* const row = mask.Row(y);
        const std::uint8_t* const end = row + mask.width;
        const auto* start = static_cast<const std::uint8_t*>(std::memchr(row, 1, mask.width));
        while (start) {
            const auto* stop = static_cast<const std::uint8_t*>(std::memchr(start, 0, end - start));
            if (!stop) break;  // runs reaching the last column are not blobs
            const int first = static_cast<int>(start - row);
            const int after = static_cast<int>(stop - row);
            // The span is widened by one column on each side, so runs that touch only diagonally
            // still join. A run over columns 10 to 19 gives the span 9 to 20 with width 10.
            Offer(first - 1, after, y, after - first);
            start = static_cast<const std::uint8_t*>(std::memchr(stop, 1, end - stop));
        }
    }
}

bool BlobTable::HasMarkerShape(const MarkerBlob& blob) {
    const int height = blob.Height();
    if (!Within(blob.width, kMinSize, kMaxSize) || !Within(height, kMinSize, kMaxSize))
        return false;
    // This is the integer percentage of width over height: 20 wide and 25 high gives 80.
    return Within(blob.width * 100 / height, kMinShape, kMaxShape);
}

void BlobTable::Filter() {
    for (MarkerBlob& blob : m_slots) {
        if (!blob.IsFree() && !HasMarkerShape(blob)) blob = MarkerBlob{};
    }
}

}  // namespace deskmate::projector
