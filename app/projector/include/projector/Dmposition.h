#pragma once
// Finding the projector's markers in a scanned body.
//
// In projection mode the PC projects four rings of the marker colour near the corners of its
// screen while the board scans, so the body carries them. The search returns the quadrilateral the
// projected screen occupies on the body. It runs on the GUI thread inside the scan sequence; the
// object is the application's one detection record and keeps the last result until the next run.

#include <array>
#include <cstddef>
#include <cstdint>

#include "projector/BlobTable.h"
#include "projector/MarkerQuad.h"
#include "projector/RgbImageView.h"

namespace deskmate::projector {

// What the search needs to know about the board the body came from.
struct MarkerSearchBoard {
    std::uint8_t modelCode = 0;   // 0x57: the wide board, whose markers lie further apart
    bool highResolution = false;  // the body was searched at half size: corners come back doubled
};

class Dmposition {
  public:
    // Searches `body` (the image window's body after the scan clean-up, at half size when the
    // board scanned at high resolution) for markers of `markerColour` (MarkerColour index).
    // 0: the search ran; Corners() holds the screen's quadrilateral in body pixels (full size) or
    // all zero when no convincing set of four markers was there. -1: it could not run (no image,
    // or memory ran out); Corners() is all zero. Nothing is kept of the working masks.
    int FindMarkers(const RgbImageView& body, int markerColour, const MarkerSearchBoard& board);

    const MarkerCorners& Corners() const { return m_corners; }
    // The projector overlay stores the default quadrilateral here when no markers were found.
    void SetCorners(const MarkerCorners& corners) { m_corners = corners; }
    bool Found() const { return !m_corners.IsZero(); }

    const BlobTable::Slots& Blobs() const { return m_blobs.Blobs(); }
    int ImageWidth() const { return m_imageWidth; }
    int ImageHeight() const { return m_imageHeight; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    std::size_t ImageDataSize() const { return m_imageDataSize; }

  private:
    void Search(const RgbImageView& body, int markerColour, const MarkerSearchBoard& board);

    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_bitsPerPixel = 0;
    std::size_t m_imageDataSize = 0;
    BlobTable m_blobs;
    MarkerCorners m_corners;
};

}  // namespace deskmate::projector
