#pragma once
// Where the four marker windows go on the projector monitor and what they show. The markers sit
// in the corners of the screen, 2.2 % of its height in from the top and bottom, which is what
// the marker search undoes when it pushes the found corners out to the screen's edges.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <array>

namespace deskmate::projector {

struct MarkerPlacement {
    int side = 0;    // of the square window, in screen pixels
    int inset = 0;   // ring width: the hole starts this far in
    int margin = 0;  // from the monitor's top and bottom
    // Top-left corners of markers 1 (top-left), 2 (top-right), 3 (bottom-right), 4 (bottom-left),
    // in virtual-screen pixels.
    std::array<QPoint, 4> positions{};
};

// side trunc(Mw * 0.03 * 0.9), inset trunc(Mw * 0.005 * 0.9), margin trunc(Mh * 0.022).
MarkerPlacement PlaceMarkers(const QRect& monitor);

// The projector monitor index as the monitors stand: an index that names no monitor falls back
// to 0.
int ValidProjectorMonitor(int index, int monitorCount);

// The see-through colour of the marker windows: every pixel of this colour is not shown.
inline constexpr QRgb kMarkerSeeThrough = 0xFFFFFF00;  // yellow (255, 255, 0)

// A marker's picture, side x side: yellow, a disc of `fill` with a yellow hole `inset` in from
// its edge, both circles outlined 1 pixel wide (black, or white around black markers).
QImage DrawMarker(int side, int inset, const QColor& fill);

// The shape a marker window takes on the screen: every pixel of `picture` that is not the
// see-through yellow, so the ring and both outlines show and the desktop shows through the rest.
QRegion MarkerShape(const QImage& picture);

}  // namespace deskmate::projector
