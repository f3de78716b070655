#pragma once
// The warp's canvas brought down to the quadrilateral's size by area averaging, one target row
// at a time from the canvas rows it covers, so the canvas never has to exist whole. Canvas
// pixels are 32-bit words with the bytes R, G, B and one unused; target rows are 24-bit.

#include <QSize>
#include <cstdint>
#include <vector>

namespace deskmate::imaging {

class CanvasShrinker {
  public:
    // True when an area average takes `from` to `to`: no axis grows, and none shrinks five
    // times or more (beyond that a target pixel would need more taps than are kept).
    static bool Covers(QSize from, QSize to);

    CanvasShrinker(QSize from, QSize to);

    // The canvas rows target row `y` is averaged from: FirstRow(y) ... LastRow(y), both rising
    // with y.
    int FirstRow(int y) const { return m_rows.first[std::size_t(y)]; }
    int LastRow(int y) const { return FirstRow(y) + m_rows.count[std::size_t(y)] - 1; }

    // Target row `y` into `out` (width * 3 bytes); `rows[r]` is canvas row r for every r the
    // row covers. Uses buffers of its own: one thread at a time.
    void ShrinkRow(int y, const std::uint32_t* const* rows, std::uint8_t* out);

  private:
    static constexpr int kMaxTaps = 6;
    // Per target pixel along one axis: the first source pixel, how many, and kMaxTaps weights
    // (unused ones 0) summing to `total`.
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::uint16_t> weights;
        int widest = 0;
    };
    static Taps TapsFor(int from, int to, int total);

    void MixColumnsPortable(std::uint8_t* out, int from) const;

    QSize m_from;
    QSize m_to;
    Taps m_rows;
    Taps m_columns;
    // The column weights laid out for the vector loop: per target pixel taps 0 and 1 paired for
    // each of the four channels, then taps 2 and 3.
    std::vector<std::int16_t> m_pairedWeights;
    bool m_vector = false;
    // The covered canvas rows mixed into one row of 16-bit channels, with kMaxTaps zero pixels
    // after it for the last pixel's unused taps.
    std::vector<std::uint16_t> m_mixed;
};

}  // namespace deskmate::imaging
