#include "projector/MarkerMaskBuilder.h"

#include <cstring>

namespace deskmate::projector {

// The last `count` rows of one stage, by row number.
class MarkerMaskBuilder::RowRing {
  public:
    RowRing(int count, int width)
        : m_count(count), m_width(width), m_bytes(static_cast<std::size_t>(count) * width) {}
    std::uint8_t* Row(int y) {
        return m_bytes.data() + static_cast<std::size_t>(y % m_count) * m_width;
    }

  private:
    int m_count;
    int m_width;
    std::vector<std::uint8_t> m_bytes;
};

void MarkerMaskBuilder::Build(const RgbImageView& image, int markerColour, MaskView mask) {
    const int width = mask.width;
    const int height = mask.height;
    const bool designated = markerColour >= kMarkerRed && markerColour <= kMarkerBlack;
    // Stage 1 needs the classified rows for its horizontal closing once their vertical closing is
    // final; stage 2 likewise needs stage 1's rows.
    RowRing classified(kWideClosing + 1, width);
    RowRing firstStage(designated ? kNarrowClosing + 1 : 1, width);
    std::vector<std::uint8_t> scratch(width);
    std::vector<std::uint8_t> wideGaps(width, kNoOneAbove);
    std::vector<std::uint8_t> narrowGaps(width, kNoOneAbove);
    std::vector<std::uint8_t> runs(width, 0);
    bool walkCarry = false;

    const int secondLag = designated ? kNarrowClosing : 0;
    for (int y = 0; y < height + kWideClosing + secondLag; ++y) {
        if (y < height) {
            ClassifyMarkerRow(image.Row(y), image.order, markerColour, mask.Row(y), width);
            std::memcpy(classified.Row(y), mask.Row(y), width);
            CloseColumnGapsAtRow(mask, y, wideGaps.data(), kWideClosing);
        }
        // Row r has its final vertical closing: combine it with the row's horizontal one.
        const int r = y - kWideClosing;
        if (r >= 0 && r < height) {
            std::memcpy(scratch.data(), classified.Row(r), width);
            CloseGapsInRow(scratch.data(), width, kWideClosing);
            if (designated) {
                AndRow(mask.Row(r), scratch.data(), width);
                std::memcpy(firstStage.Row(r), mask.Row(r), width);
                CloseColumnGapsAtRow(mask, r, narrowGaps.data(), kNarrowClosing);
            } else {
                walkCarry =
                    ClearFromFirstMismatchInRow(scratch.data(), mask.Row(r), width, walkCarry);
                AndRow(mask.Row(r), scratch.data(), width);
            }
        }
        // Row f is complete: the narrow stage for a designated colour, then the column runs.
        const int f = r - secondLag;
        if (f >= 0 && f < height) {
            if (designated) {
                std::memcpy(scratch.data(), firstStage.Row(f), width);
                CloseGapsInRow(scratch.data(), width, kNarrowClosing);
                OrRow(mask.Row(f), scratch.data(), width);
            }
            DropColumnRunsAtRow(mask, f, runs.data(), kMinRun, kMaxRun);
        }
    }
    for (int row = 0; row < height; ++row) DropRunsInRow(mask.Row(row), width, kMinRun, kMaxRun);
}

}  // namespace deskmate::projector
