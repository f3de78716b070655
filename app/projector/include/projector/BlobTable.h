#pragma once
// The blob table of the marker search: up to 100 blobs grown row by row from the runs of a
// cleaned marker mask, then thinned to those of a marker's size and shape.

#include <array>
#include <cstdint>

#include "projector/MarkerMask.h"

namespace deskmate::projector {

struct MarkerBlob {
    int left = 0;    // column before the blob's first pixel
    int right = 0;   // column after its last pixel
    int top = 0;     // first row
    int bottom = 0;  // last row
    int width = 0;   // the longest run merged into it

    bool IsFree() const { return left == 0 && width == 0; }
    int Height() const { return bottom - top; }
};

class BlobTable {
  public:
    static constexpr int kSlots = 100;
    static constexpr int kMinSize = 10;
    static constexpr int kMaxSize = 40;
    static constexpr int kMinShape = 60;  // width * 100 / height
    static constexpr int kMaxShape = 140;

    using Slots = std::array<MarkerBlob, kSlots>;

    void Clear() { m_slots = {}; }

    // Offers one run of row `y` (left = column before it, right = the 0 ending it, width = its
    // length): it grows the first blob that ended on the row above and overlaps it, or becomes a
    // new blob in the first free slot when it is 10 to 40 long; with no slot left it is dropped.
    void Offer(int left, int right, int y, int width);

    // Clears the table and offers every run of 1s of `mask` that ends in a 0, top row first.
    void Collect(MaskView mask);

    // Frees every slot whose blob is not 10 to 40 wide and high or whose width/height ratio is
    // outside 60 to 140 percent.
    void Filter();

    static bool HasMarkerShape(const MarkerBlob& blob);

    const Slots& Blobs() const { return m_slots; }
    void Set(int slot, const MarkerBlob& blob) { m_slots.at(slot) = blob; }

  private:
    Slots m_slots{};
};

}  // namespace deskmate::projector
