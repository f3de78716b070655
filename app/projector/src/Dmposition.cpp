/*
 * Runs the marker search on a scanned body: mask, blobs, the quadrilateral, then squaring and
 * extending it into m_corners. The corners stay all zero when nothing is found.
 */
#include "projector/Dmposition.h"

#include <cstdlib>
#include <memory>

#include "projector/MarkerMaskBuilder.h"

namespace deskmate::projector {

namespace {

constexpr int kBitsPerPixel = 24;

}  // namespace

int Dmposition::FindMarkers(const RgbImageView& body, int markerColour,
                            const MarkerSearchBoard& board) {
    // The size is recorded before the validity check, so an invalid body still reports its size,
    // with a data size of 0.
    m_corners = {};
    m_blobs.Clear();
    m_imageWidth = body.width;
    m_imageHeight = body.height;
    m_bitsPerPixel = kBitsPerPixel;
    m_imageDataSize =
        body.IsValid() ? static_cast<std::size_t>(std::abs(body.stride)) * body.height : 0;
    if (!body.IsValid()) return -1;
    // Any exception, such as std::bad_alloc, gives -1 and zero corners. A search that finds no
    // quadrilateral still returns 0.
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
    const std::size_t size = static_cast<std::size_t>(body.width) * body.height;
    auto maskBytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    const MaskView mask{maskBytes.get(), body.width, body.height};
    MarkerMaskBuilder().Build(body, markerColour, mask);
    m_blobs.Collect(mask);
    // The mask is freed once the blobs are collected; Filter works on the blob table only.
    maskBytes.reset();
    m_blobs.Filter();

    MarkerCorners corners;
    if (FindMarkerQuad(m_blobs.Blobs(), MarkerDistancesForModel(board.modelCode), corners) !=
        QuadSearch::Found) {
        return;
    }
    SquareMarkerCorners(corners);
    ExtendMarkerCorners(corners);
    // High-resolution boards double every coordinate, so 150 becomes 300.
    if (board.highResolution) {
        for (int& v : corners.x) v *= 2;
        for (int& v : corners.y) v *= 2;
    }
    m_corners = corners;
}

}  // namespace deskmate::projector
