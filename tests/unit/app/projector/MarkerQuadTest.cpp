#include <gtest/gtest.h>

#include <vector>

#include "projector/MarkerQuad.h"

using namespace deskmate::projector;

namespace {

MarkerBlob Blob(int left, int top, int side = 20) {
    return {left, left + side + 1, top, top + side, side};
}

// Four markers at the corners of a rectangle whose top-left marker is at (left, top).
std::vector<MarkerBlob> Arrangement(int left, int top, int width, int height) {
    return {Blob(left, top), Blob(left + width, top), Blob(left + width, top + height),
            Blob(left, top + height)};
}

}  // namespace

TEST(MarkerQuad, DistancesDependOnTheWideBoard) {
    EXPECT_EQ(MarkerDistancesForModel(0x57).horizontal, 800);
    EXPECT_EQ(MarkerDistancesForModel(0x57).vertical, 600);
    EXPECT_EQ(MarkerDistancesForModel(0x30).horizontal, 666);
    EXPECT_EQ(MarkerDistancesForModel(0x30).vertical, 500);
}

TEST(MarkerQuad, A900x650ArrangementPassesOnWideAndOtherBoards) {
    // Slots deliberately out of corner order: the relations, not the slots, give the corners.
    std::vector<MarkerBlob> blobs = Arrangement(100, 200, 900, 650);
    std::swap(blobs[0], blobs[2]);
    for (std::uint8_t model : {std::uint8_t{0x57}, std::uint8_t{0x30}}) {
        MarkerCorners corners;
        ASSERT_EQ(FindMarkerQuad(blobs, MarkerDistancesForModel(model), corners),
                  QuadSearch::Found);
        EXPECT_EQ(corners.x, (std::array<int, 4>{100, 1021, 1021, 100}));
        EXPECT_EQ(corners.y, (std::array<int, 4>{200, 200, 870, 870}));
    }
    // 700 x 550 is too close together for the wide board only.
    MarkerCorners corners;
    EXPECT_EQ(FindMarkerQuad(Arrangement(0, 0, 700, 550), MarkerDistancesForModel(0x57), corners),
              QuadSearch::NoCandidate);
    EXPECT_EQ(FindMarkerQuad(Arrangement(0, 0, 700, 550), MarkerDistancesForModel(0), corners),
              QuadSearch::Found);
}

TEST(MarkerQuad, RelationLimits) {
    const MarkerDistances d{666, 500};
    struct Case {
        int dxTop, dyRight, dxBottom;  // shifts of the top-right, bottom-right, bottom-left marker
        bool found;
    };
    const Case cases[] = {
        {0, 0, 0, true},     {0, 120, 0, true},   // B may sit 120 below A
        {0, 121, 0, false},                       // but no more
        {160, 0, 0, true},                        // C's left may differ from B's by 160
        {161, 0, 0, false},  {0, 0, -160, true},  // D's left may differ from A's by 160
        {0, 0, -161, false},
    };
    for (const Case& c : cases) {
        std::vector<MarkerBlob> blobs = {Blob(200, 200), Blob(1000, 200 + c.dyRight),
                                         Blob(1000 + c.dxTop, 900), Blob(200 + c.dxBottom, 900)};
        MarkerCorners corners;
        EXPECT_EQ(FindMarkerQuad(blobs, d, corners) == QuadSearch::Found, c.found)
            << c.dxTop << " " << c.dyRight << " " << c.dxBottom;
    }
}

TEST(MarkerQuad, ScoreWeightsTheHeightToWidthRatio) {
    // Misalignments summing to 4; the weight follows (D.top - A.top) * 100 / (B.right - A.left),
    // here (height + 1) / 10: 66 to 85 best, 51 to 65 and 86 to 100 next, the rest worst.
    struct Case {
        int height;
        int weight;
    };
    const Case cases[] = {{659, 10}, {649, 12},  {849, 10}, {859, 12},
                          {999, 12}, {1009, 20}, {509, 12}, {499, 20}};
    for (const Case& c : cases) {
        const MarkerBlob a = Blob(0, 0);
        const MarkerBlob b = Blob(979, 1);  // B.right - A.left = 1000
        const MarkerBlob cc = Blob(980, c.height);
        const MarkerBlob d = Blob(1, c.height + 1);
        EXPECT_EQ(MarkerQuadScore(a, b, cc, d), c.weight * 4) << c.height;
    }
}

TEST(MarkerQuad, LowestScoreWinsAndTheFirstFoundKeepsATie) {
    const MarkerDistances d{666, 500};
    std::vector<MarkerBlob> blobs = Arrangement(100, 100, 900, 650);
    // A second top-right marker, 6 lower: scores worse wherever it sits in the table.
    blobs.insert(blobs.begin() + 1, Blob(1000, 106));
    MarkerCorners corners;
    ASSERT_EQ(FindMarkerQuad(blobs, d, corners), QuadSearch::Found);
    EXPECT_EQ(corners.y[1], 100);

    // Two top-right markers that score the same (their right sides differ, the ratio does not):
    // the one in the lower slot wins.
    MarkerBlob wide = Blob(1000, 100);
    wide.right += 4;
    std::vector<MarkerBlob> tie = Arrangement(100, 100, 900, 650);
    tie.push_back(wide);
    ASSERT_EQ(FindMarkerQuad(tie, d, corners), QuadSearch::Found);
    EXPECT_EQ(corners.x[1], 1021);
    std::swap(tie[1], tie[4]);
    ASSERT_EQ(FindMarkerQuad(tie, d, corners), QuadSearch::Found);
    EXPECT_EQ(corners.x[1], 1025);
}

TEST(MarkerQuad, MoreThan100CandidatesFindNothing) {
    // Clusters of markers near each corner: every choice from each cluster is a candidate.
    const auto clusters = [](int bottomLeftCount) {
        std::vector<MarkerBlob> blobs;
        for (int k = 0; k < 5; ++k) blobs.push_back(Blob(100 + 25 * k, 100 + 25 * k));
        for (int k = 0; k < 5; ++k) blobs.push_back(Blob(1000 + 25 * k, 100 + 25 * k));
        for (int k = 0; k < 2; ++k) blobs.push_back(Blob(1000 + 25 * k, 750 + 25 * k));
        for (int k = 0; k < bottomLeftCount; ++k) blobs.push_back(Blob(100 + 25 * k, 750 + 25 * k));
        return blobs;
    };
    MarkerCorners corners;
    EXPECT_EQ(FindMarkerQuad(clusters(2), {666, 500}, corners), QuadSearch::Found);  // 5*5*2*2
    MarkerCorners untouched;
    EXPECT_EQ(FindMarkerQuad(clusters(3), {666, 500}, untouched),
              QuadSearch::TooManyCandidates);  // 150
    EXPECT_TRUE(untouched.IsZero());
}

TEST(MarkerQuad, FreeSlotsTakeNoPart) {
    std::vector<MarkerBlob> blobs = Arrangement(0, 0, 900, 650);
    blobs[0] = MarkerBlob{};  // a free slot sits at (0, 0) with no width
    blobs.push_back(MarkerBlob{});
    MarkerCorners corners;
    EXPECT_EQ(FindMarkerQuad(blobs, {666, 500}, corners), QuadSearch::NoCandidate);
}

TEST(MarkerCornersGeometry, RectangleIsSquaredThenExtendedInHeightOnly) {
    MarkerCorners near{{104, 1000, 1003, 100}, {100, 103, 750, 748}};
    SquareMarkerCorners(near);
    EXPECT_EQ(near, (MarkerCorners{{100, 1000, 1000, 100}, {100, 100, 750, 750}}));

    ExtendMarkerCorners(near);
    // Upward by 2.2 % of 650, then downward by 2.2 % of the already grown height.
    EXPECT_EQ(near, (MarkerCorners{{100, 1000, 1000, 100}, {85, 85, 764, 764}}));
    const double growth = (near.y[3] - near.y[0]) / 650.0 - 1.0;
    EXPECT_NEAR(growth, 0.0445, 0.001);
}

TEST(MarkerCornersGeometry, SquaringNeedsEverySideWithin2Percent) {
    // tx = 900 * 2 / 100 = 18, ty = 650 * 2 / 100 = 13; each limit is exclusive.
    const MarkerCorners cases[] = {
        {{100, 1000, 1000, 118}, {100, 100, 750, 750}},
        {{100, 1000, 1018, 100}, {100, 100, 750, 750}},
        {{100, 1000, 1000, 100}, {100, 113, 750, 750}},
        {{100, 1000, 1000, 100}, {100, 100, 750, 737}},
    };
    for (MarkerCorners skewed : cases) {
        const MarkerCorners before = skewed;
        SquareMarkerCorners(skewed);
        EXPECT_EQ(skewed, before);
    }
    MarkerCorners inside{{100, 1000, 1000, 117}, {100, 112, 750, 750}};
    SquareMarkerCorners(inside);
    EXPECT_EQ(inside, (MarkerCorners{{117, 1000, 1000, 117}, {100, 100, 750, 750}}));
}

TEST(MarkerCornersGeometry, SkewedQuadrilateralIsExtendedStepByStep) {
    MarkerCorners q{{200, 1100, 1150, 150}, {100, 140, 800, 760}};
    ExtendMarkerCorners(q);
    // X0 = 200 - (150 - 200) * 0.022 = 201.1; Y0 = 100 - 660 * 0.022 = 85.48;
    // X1 = 1100 - 50 * 0.022 = 1098.9; Y1 = 140 - 660 * 0.022 = 125.48;
    // X2 = 1150 + (1150 - 1098) * 0.022 = 1151.144; Y2 = 800 + (800 - 125) * 0.022 = 814.85;
    // X3 = 150 + (150 - 201) * 0.022 = 148.878; Y3 = 760 + (760 - 85) * 0.022 = 774.85.
    EXPECT_EQ(q, (MarkerCorners{{201, 1098, 1151, 148}, {85, 125, 814, 774}}));
}
