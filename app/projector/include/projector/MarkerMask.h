#pragma once
// The byte-mask passes of the marker search: classifying the scan into marker and background
// pixels, closing short gaps along rows and columns, and dropping runs of implausible length.
//
// A mask holds one byte per pixel, row after row, each byte 1 (marker) or 0 (background); every
// pass relies on there being no other byte values. All passes work in place and allocate at most
// one row of state (std::bad_alloc may escape).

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

// Writes 1 for every marker pixel of `image` and 0 for the rest. `mask` has the image's size.
void ClassifyMarkerPixels(const RgbImageView& image, int markerColour, MaskView mask);

// Fills, in each row, every run of 0s of at most `limit` pixels that has a 1 on both sides. Only
// columns 0 to width - 2 take part: a 1 in the last column closes no gap.
void CloseRowGaps(MaskView mask, int limit);

// The same along each column, over every row including the last. `limit` is at most 254.
void CloseColumnGaps(MaskView mask, int limit);

// Walks `a` in memory order; where `a` is 1 and `b` is 0, clears `a` from there up to its next
// 0, which may lie on a later row. Both masks have `a`'s size.
void ClearFromFirstMismatch(MaskView a, const std::uint8_t* b);

void AndMask(MaskView dst, const std::uint8_t* src);
void OrMask(MaskView dst, const std::uint8_t* src);

// Clears every run of 1s that ends in a 0 and is shorter than `minLength` or longer than
// `maxLength` (at most 254): first along each column, then along each row. A run that reaches
// the last row (column pass) or the last column (row pass) is left alone.
void DropRunsOutside(MaskView mask, int minLength, int maxLength);

}  // namespace deskmate::projector
