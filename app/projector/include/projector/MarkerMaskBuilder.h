#pragma once
// Builds the cleaned marker mask of a body in one sweep down the image.
//
// The search classifies the body, closes gaps of 45 pixels along rows and columns (combined with
// AND for a designated colour, then once more with 5 pixels combined with OR; for no designated
// colour combined through the mismatch walk and AND) and drops runs outside 10 to 40 pixels,
// columns first. Run pass by pass that is a dozen sweeps over three image-sized masks. A row's
// vertical closing is final 45 rows further down, so every stage here trails the one before it by
// its closing limit and works on rows still in cache; only the mask itself is image-sized, the
// rest is a few dozen rows. The result is byte for byte that of the passes run one by one.

#include <cstdint>
#include <vector>

#include "projector/MarkerMask.h"
#include "projector/RgbImageView.h"

namespace deskmate::projector {

class MarkerMaskBuilder {
  public:
    static constexpr int kWideClosing = 45;
    static constexpr int kNarrowClosing = 5;
    static constexpr int kMinRun = 10;
    static constexpr int kMaxRun = 40;

    // `mask` has the image's size; it receives the cleaned mask. Allocates its row buffers for
    // the call only (std::bad_alloc may escape).
    void Build(const RgbImageView& image, int markerColour, MaskView mask);

  private:
    class RowRing;
};

}  // namespace deskmate::projector
