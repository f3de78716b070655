#pragma once
// From marker blobs to the projected screen's quadrilateral: choosing the four blobs that best
// form a top-left, top-right, bottom-right, bottom-left arrangement, squaring a near-rectangle
// and pushing the corners out from the markers to the screen's edges.

#include <array>
#include <cstdint>
#include <span>

#include "projector/BlobTable.h"
#include "protocol/ModelCodes.h"

namespace deskmate::projector {

using protocol::kWideBoardModelCode;

// Smallest spacing of the markers on the sheet, in body pixels, left to left and top to top.
struct MarkerDistances {
    int horizontal = 0;
    int vertical = 0;
};

MarkerDistances MarkerDistancesForModel(std::uint8_t modelCode);

// Corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left. All zero means "not found".
struct MarkerCorners {
    std::array<int, 4> x{};
    std::array<int, 4> y{};

    bool IsZero() const { return x == std::array<int, 4>{} && y == std::array<int, 4>{}; }
    friend bool operator==(const MarkerCorners&, const MarkerCorners&) = default;
};

enum class QuadSearch {
    Found,
    NoCandidate,
    TooManyCandidates,  // more than kMaxCandidates arrangements: the markers are not telling
};

inline constexpr int kMaxCandidates = 100;

// Tries every arrangement A (top-left), B (top-right), C (bottom-right), D (bottom-left) of the
// non-free blobs in slot order and keeps the lowest score; on a tie the one found first. `corners`
// is written only when the result is Found.
QuadSearch FindMarkerQuad(std::span<const MarkerBlob> blobs, MarkerDistances distances,
                          MarkerCorners& corners);

// The score of one arrangement: lower is better.
int MarkerQuadScore(const MarkerBlob& a, const MarkerBlob& b, const MarkerBlob& c,
                    const MarkerBlob& d);

// Makes the quadrilateral an axis-parallel rectangle when each side is within 2 % of straight.
void SquareMarkerCorners(MarkerCorners& corners);

// The markers sit 2.2 % of the screen height inside its edges; moves each corner out by 2.2 % of
// its side, each step using the values the steps before it changed.
void ExtendMarkerCorners(MarkerCorners& corners);

}  // namespace deskmate::projector
