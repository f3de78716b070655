#pragma once
// The byte-mask passes of the marker search: classifying the scan into marker and background
// pixels, closing short gaps along rows and columns, and dropping runs of implausible length.
//
// A mask holds one byte per pixel, row after row, each byte 1 (marker) or 0 (background); every
// pass relies on there being no other byte values. Each pass comes as a kernel over one row (the
// column passes keep one state byte per column and step a row at a time, so that
// MarkerMaskBuilder can run them all in one sweep) and as a whole-mask form built from it. All
// work in place; the whole-mask forms allocate one row of state (std::bad_alloc may escape).

#include <cstddef>
#include <cstdint>

#include "projector/RgbImageView.h"

namespace deskmate::projector {

// The marker colour index the user chose on the capture page. Any value other than 1 to 4 means
// "no designated colour": every pixel that is not white counts.
enum MarkerColour : int {
    kMarkerAnyColour = 0,
    kMarkerRed = 1,
    kMarkerGreen = 2,
    kMarkerBlue = 3,
    kMarkerBlack = 4,
};

// A channel above this counts as lit, one below it as dark; a channel exactly at it is neither.
inline constexpr int kMarkerThreshold = 192;

// Column state for CloseColumnGapsAtRow before the first row: no 1 seen yet.
inline constexpr std::uint8_t kNoOneAbove = 255;

struct MaskView {
    std::uint8_t* data = nullptr;  // not owned
    int width = 0;
    int height = 0;

    std::size_t Size() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    std::uint8_t* Row(int y) const { return data + static_cast<std::size_t>(y) * width; }
};

bool IsMarkerPixel(int markerColour, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// --- Row kernels -------------------------------------------------------------------------------

// Writes 1 for every marker pixel of one image row (`width` pixels of 3 bytes) and 0 for the rest.
void ClassifyMarkerRow(const std::uint8_t* pixels, ChannelOrder order, int markerColour,
                       std::uint8_t* maskRow, int width);

// Fills every run of 0s of at most `limit` pixels that has a 1 on both sides. Only columns 0 to
// width - 2 take part: a 1 in the last column closes no gap.
void CloseGapsInRow(std::uint8_t* row, int width, int limit);

// Row `y` of a vertical closing with `limit` (at most 254): where row y has a 1 below a gap of at
// most `limit` 0s that has a 1 above it, fills the gap in the rows above. `gaps` holds one byte
// per column, kNoOneAbove before row 0; row y is read as it stands, so rows below y must not have
// been changed by anything else yet.
void CloseColumnGapsAtRow(MaskView mask, int y, std::uint8_t* gaps, int limit);

// Walks `a` (one row) in order; where `a` is 1 and `b` is 0, clears `a` from there up to its next
// 0. `carry` says that a clearing reached the end of the row before (it goes on from column 0);
// the result says whether this row's clearing reaches its end.
bool ClearFromFirstMismatchInRow(std::uint8_t* a, const std::uint8_t* b, int width, bool carry);

// Clears every run of 1s that ends in a 0 and is shorter than `minLength` or longer than
// `maxLength` (at most 254). A run reaching the last column is left alone.
void DropRunsInRow(std::uint8_t* row, int width, int minLength, int maxLength);

// Row `y` of the column pass of DropRunsInRow's rule: where a column's run of 1s ends in row y's
// 0, clears it in the rows above when its length is outside the limits. `runs` holds one byte per
// column, 0 before row 0. Runs still open after the last row are left alone.
void DropColumnRunsAtRow(MaskView mask, int y, std::uint8_t* runs, int minLength, int maxLength);

void AndRow(std::uint8_t* dst, const std::uint8_t* src, int width);
void OrRow(std::uint8_t* dst, const std::uint8_t* src, int width);

// --- Whole masks -------------------------------------------------------------------------------

// `mask` has the image's size.
void ClassifyMarkerPixels(const RgbImageView& image, int markerColour, MaskView mask);
void CloseRowGaps(MaskView mask, int limit);
void CloseColumnGaps(MaskView mask, int limit);
// In memory order: a clearing may go on from the end of one row into the next.
void ClearFromFirstMismatch(MaskView a, const std::uint8_t* b);
// First along each column, then along each row.
void DropRunsOutside(MaskView mask, int minLength, int maxLength);

}  // namespace deskmate::projector
