#pragma once
// What the board's scanner sees of the projector's markers: in projection mode the PC shows four
// rings near the corners of its screen while the board scans, so the scanned sheet carries them
// wherever the projector's screen lands on the board.

#include <QImage>
#include <QPoint>
#include <QPolygonF>
#include <QSize>
#include <array>

namespace deskmate::sim {

// The marker windows on a projector monitor of `screen` pixels: side, ring inset, vertical margin
// and top-left corners (top-left, top-right, bottom-right, bottom-left), in screen pixels.
struct ProjectorMarkerLayout {
    int side = 0;
    int inset = 0;
    int margin = 0;
    std::array<QPoint, 4> positions{};

    static ProjectorMarkerLayout ForScreen(QSize screen);
};

struct ProjectedScreen {
    QSize screen{1024, 768};  // the projector monitor, in screen pixels
    // Where the screen's corners land on the sheet: top-left, top-right, bottom-right,
    // bottom-left. Any convex quadrilateral: a tilted projector gives a skewed one.
    QPolygonF onSheet;
};

// Paints the rings of marker colour index `markerColour` (0 white, 1 red, 2 green, 3 blue, 4 black;
// any other value leaves the markers off, as the PC does) into `sheet`: each a disc of the colour
// with a hole, both outlined 1 screen pixel wide in black (white for black markers), mapped
// through the projection. False when nothing was painted (markers off or a degenerate
// quadrilateral).
bool PaintProjectedMarkers(QImage& sheet, const ProjectedScreen& projection, int markerColour);

// Paints `picture` (what the projector shows, any size: stretched to the screen) into `sheet`
// through the projection as the board's scanner sees projected light on the white surface: a
// faint wash whose darkness is `strength` (0 nothing ... 1 the picture itself) of the picture's.
// Pen ink on the sheet stays on top: only the sheet's white and near-white take the light.
// False when nothing was painted (null picture or a degenerate quadrilateral).
bool PaintProjectedPicture(QImage& sheet, const ProjectedScreen& projection, const QImage& picture,
                           double strength);

}  // namespace deskmate::sim
