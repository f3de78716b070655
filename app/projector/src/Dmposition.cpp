#include "projector/Dmposition.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "projector/MarkerMask.h"

namespace deskmate::projector {

namespace {

constexpr int kWideClosing = 45;   // bridges the hole of a ring and a thin outline
constexpr int kNarrowClosing = 5;  // mends scanner dropouts left by the wide closing's AND
constexpr int kBitsPerPixel = 24;

bool IsDesignatedColour(int markerColour) {
    return markerColour >= kMarkerRed && markerColour <= kMarkerBlack;
}

}  // namespace

int Dmposition::FindMarkers(const RgbImageView& body, int markerColour,
                            const MarkerSearchBoard& board) {
    m_corners = {};
    m_blobs.Clear();
    m_imageWidth = body.width;
    m_imageHeight = body.height;
    m_bitsPerPixel = kBitsPerPixel;
    m_imageDataSize = body.IsValid()
                          ? static_cast<std::size_t>(std::abs(body.stride)) * body.height
                          : 0;
    if (!body.IsValid()) return -1;
    try {
        Search(body, markerColour, board);
    } catch (...) {
        m_corners = {};
        return -1;
    }
    return 0;
}

void Dmposition::Search(const RgbImageView& body, int markerColour,
                        const MarkerSearchBoard& board) {
    // Two masks suffice: M's vertical closing is done in M itself, the horizontal one in a copy.
    const std::size_t size = static_cast<std::size_t>(body.width) * body.height;
    auto markerBytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const MaskView m{markerBytes.get(), body.width, body.height};
    ClassifyMarkerPixels(body, markerColour, m);

    auto closedBytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const MaskView a{closedBytes.get(), body.width, body.height};
    const auto closeBoth = [&](int limit) {
        std::memcpy(a.data, m.data, size);
        CloseRowGaps(a, limit);
        CloseColumnGaps(m, limit);
    };
    if (IsDesignatedColour(markerColour)) {
        closeBoth(kWideClosing);
        AndMask(m, a.data);
        closeBoth(kNarrowClosing);
        OrMask(m, a.data);
    } else {
        closeBoth(kWideClosing);
        ClearFromFirstMismatch(a, m.data);
        AndMask(m, a.data);
    }
    closedBytes.reset();

    DropRunsOutside(m, BlobTable::kMinSize, BlobTable::kMaxSize);
    m_blobs.Collect(m);
    markerBytes.reset();
    m_blobs.Filter();

    MarkerCorners corners;
    if (FindMarkerQuad(m_blobs.Blobs(), MarkerDistancesForModel(board.modelCode), corners) !=
        QuadSearch::Found) {
        return;
    }
    SquareMarkerCorners(corners);
    ExtendMarkerCorners(corners);
    if (board.highResolution) {
        for (int& v : corners.x) v *= 2;
        for (int& v : corners.y) v *= 2;
    }
    m_corners = corners;
}

}  // namespace deskmate::projector
