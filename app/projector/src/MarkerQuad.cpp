/*
 * Picks, from detected marker blobs, the four that best form the sheet's corners, then tidies
 * those corners. FindMarkerQuad tries every ordered choice of top-left, top-right, bottom-right
 * and bottom-left blob that passes the side-by-side and one-above-the-other tests for the model's
 * distances. It scores each choice with MarkerQuadScore and keeps the lowest. SquareMarkerCorners
 * and ExtendMarkerCorners then change the resulting corners in place, indexed 0 top-left, 1
 * top-right, 2 bottom-right and 3 bottom-left.
 */
#include "projector/MarkerQuad.h"

#include <cstdlib>
#include <limits>

namespace deskmate::projector {

namespace {

constexpr int kMaxTopDifference = 120;   // for blobs side by side
constexpr int kMaxLeftDifference = 160;  // for blobs one above the other
constexpr double kEdgeMargin = 0.022;

bool IsRightOf(const MarkerBlob& q, const MarkerBlob& p, const MarkerDistances& distances) {
    return std::abs(p.top - q.top) <= kMaxTopDifference && q.left - p.left >= distances.horizontal;
}

bool IsBelow(const MarkerBlob& q, const MarkerBlob& p, const MarkerDistances& distances) {
    return std::abs(p.left - q.left) <= kMaxLeftDifference && q.top - p.top >= distances.vertical;
}

// Moves value away from `from` by 2.2% of the distance between them, truncating toward zero. For a
// top-left y of 50 with the bottom-left y at 450, 50 + (50 - 450) * 0.022 = 41.2 gives 41, so the
// corner moves up.
int MoveOut(int value, int from, int to) {
    return static_cast<int>(value + (to - from) * kEdgeMargin);
}

}  // namespace

MarkerDistances MarkerDistancesForModel(std::uint8_t modelCode) {
    if (modelCode == kWideBoardModelCode) return {800, 600};
    return {666, 500};
}

int MarkerQuadScore(const MarkerBlob& a, const MarkerBlob& b, const MarkerBlob& c,
                    const MarkerBlob& d) {
    // The sheet's screen is 4:3; its height-to-width ratio on the sheet should be near 0.75.
    // (B lies at least the horizontal distance right of A, so the span is positive for every
    // candidate; a caller's zero distance must not divide by zero.)
    const int span = b.right - a.left;
    const int ratio = span > 0 ? (d.top - a.top) * 100 / span : 0;
    // Lower scores win. At a span of 800 and a height of 600 the ratio is 75 and the weight 10, so
    // 5 pixels of summed misalignment scores 50. At a height of 480 the ratio is 60, the weight
    // 12, and the same misalignment scores 60.
    int weight = 20;
    if (ratio > 65 && ratio <= 85) {
        weight = 10;
    } else if ((ratio > 50 && ratio <= 65) || (ratio > 85 && ratio <= 100)) {
        weight = 12;
    }
    // Sums how far each edge's two ends are out of line.
    return weight * (std::abs(a.top - b.top) + std::abs(b.left - c.left) + std::abs(d.top - c.top) +
                     std::abs(a.left - d.left));
}

QuadSearch FindMarkerQuad(std::span<const MarkerBlob> blobs, MarkerDistances distances,
                          MarkerCorners& corners) {
    int scored = 0;
    int bestScore = std::numeric_limits<int>::max();
    const MarkerBlob* best[4] = {};
    for (const MarkerBlob& a : blobs) {
        if (a.IsFree()) continue;
        for (const MarkerBlob& b : blobs) {
            if (b.IsFree() || !IsRightOf(b, a, distances)) continue;
            for (const MarkerBlob& c : blobs) {
                // c is the bottom-right blob, below b; d must have c to its right and lie below a,
                // which closes the quad.
                if (c.IsFree() || !IsBelow(c, b, distances)) continue;
                for (const MarkerBlob& d : blobs) {
                    if (d.IsFree() || !IsRightOf(c, d, distances) || !IsBelow(d, a, distances)) {
                        continue;
                    }
                    // The cap is checked before scoring. A search that reaches one candidate past
                    // kMaxCandidates returns TooManyCandidates and leaves corners untouched, even
                    // when a best quad was already found.
                    if (scored == kMaxCandidates) return QuadSearch::TooManyCandidates;
                    ++scored;
                    const int score = MarkerQuadScore(a, b, c, d);
                    // Strict less-than keeps the first of equally scored quads.
                    if (score < bestScore) {
                        bestScore = score;
                        best[0] = &a;
                        best[1] = &b;
                        best[2] = &c;
                        best[3] = &d;
                    }
                }
            }
        }
    }
    // corners is written only on Found.
    if (scored == 0) return QuadSearch::NoCandidate;
    corners.x = {best[0]->left, best[1]->right, best[2]->right, best[3]->left};
    corners.y = {best[0]->top, best[1]->top, best[2]->bottom, best[3]->bottom};
    return QuadSearch::Found;
}

void SquareMarkerCorners(MarkerCorners& corners) {
    auto& x = corners.x;
    auto& y = corners.y;
    // Tolerances are 2% of the top edge's width and the left edge's height; with x[0]=100 and
    // x[1]=900, tx is 16. When all four near-equal pairs fall inside them, the quad is snapped to
    // an axis-aligned rectangle.
    const int tx = (x[1] - x[0]) * 2 / 100;
    const int ty = (y[3] - y[0]) * 2 / 100;
    if (std::abs(x[0] - x[3]) < tx && std::abs(x[1] - x[2]) < tx && std::abs(y[0] - y[1]) < ty &&
        std::abs(y[2] - y[3]) < ty) {
        y[1] = y[0];
        x[2] = x[1];
        y[3] = y[2];
        x[0] = x[3];
    }
}

void ExtendMarkerCorners(MarkerCorners& corners) {
    auto& x = corners.x;
    auto& y = corners.y;
    x[0] = MoveOut(x[0], x[3], x[0]);
    y[0] = MoveOut(y[0], y[3], y[0]);
    x[1] = MoveOut(x[1], x[2], x[1]);
    y[1] = MoveOut(y[1], y[2], y[1]);
    x[2] = MoveOut(x[2], x[1], x[2]);
    y[2] = MoveOut(y[2], y[1], y[2]);
    x[3] = MoveOut(x[3], x[0], x[3]);
    y[3] = MoveOut(y[3], y[0], y[3]);
}

}  // namespace deskmate::projector
