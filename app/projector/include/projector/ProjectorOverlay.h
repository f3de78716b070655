#pragma once
// The projector layer of a sheet taken in projection mode: the captured projector screen warped
// into the quadrilateral the markers were found at, smoothed by the ini file's 3 x 3 filter, and
// the eight handles that move it and reshape the quadrilateral. Everything is in sheet (base
// image) pixels; the image window converts the pointer and draws. Widget-free; GUI thread.
//
// Handles are squares of side hw x hh whose position is their top-left corner. The corner
// handles lie inside the quadrilateral at its corners, so the quadrilateral's corners are the
// handles' outer corners; the edge handles lie inside it against the middle of their edges.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

#include "imaging/Filter3x3.h"
#include "imaging/Warp.h"
#include "projector/MarkerQuad.h"

namespace deskmate::projector {

// The handles in the image window's layer order (layers 2 to 9).
enum class Handle : int {
    TopLeft = 0,
    Top,
    TopRight,
    Right,
    BottomRight,
    Bottom,
    BottomLeft,
    Left,
};
inline constexpr int kHandleCount = 8;

// Handle glyph side: 18 at standard resolution, 36 at high.
int HandleSide(int resolution);
// A handle's glyph: a square of (255, 255, 128).
QImage HandleGlyph(int side);

// |Y0 - Y1| <= 0.2 h, |X1 - X2| <= 0.2 w, |Y2 - Y3| <= 0.2 h and |X3 - X0| <= 0.2 w.
bool NearRectangle(const MarkerCorners& corners, int width, int height);

// What the layer is built against.
struct OverlaySheet {
    int bodyHeight = 0;    // the body at full size
    QSize displayControl;  // the display control's size (the default position is 10 % of it)
    QRect bounds;          // the base image
    int headerHeight = 0;  // with bands
    int footerHeight = 0;  // with bands
};

// The filter sets of the ini file: `large` for captures of at least 1024 x 768.
struct OverlayFilters {
    imaging::Kernel3x3 large;
    imaging::Kernel3x3 small;
};

class ProjectorOverlay {
  public:
    // Replaces the captured screen (the layer is rebuilt from copies of it).
    void SetCapture(const QImage& capture) { m_capture = capture; }
    const QImage& Capture() const { return m_capture; }
    void SetFilters(const OverlayFilters& filters) { m_filters = filters; }
    void Clear();

    // After the scan: `detected` is the marker search's result in sheet pixels (all zero: none).
    // Returns the corners the layer was built for, which become the detection result (the
    // default rectangle, and the default position as X0, Y0, when the markers were missing or
    // implausible).
    MarkerCorners Build(const MarkerCorners& detected, const OverlaySheet& sheet, int handleSide);

    // The warped and filtered layer; null when there is no capture or the warp failed.
    const QImage& Layer() const { return m_layer; }
    QPoint Position() const { return m_position; }
    QRect LayerRect() const { return {m_position, m_layer.size()}; }
    QSize ReferenceSize() const { return m_reference; }
    QSize HandleSize() const { return {m_handleSide, m_handleSide}; }
    const std::array<QPoint, kHandleCount>& Handles() const { return m_handles; }
    QPoint HandleAt(Handle h) const { return m_handles[static_cast<std::size_t>(h)]; }
    // The quadrilateral: the corner handles' outer corners.
    MarkerCorners Corners() const;

    // Drags the layer so its top-left is at `topLeft`, held on the base image between the bands:
    // a side that would pass the right or bottom ends 2 pixels beyond it. Handles follow.
    void MoveLayer(QPoint topLeft, const OverlaySheet& sheet);
    // The rubber band while `handle` is dragged to `pointer`: corners 0 to 3.
    std::array<QPoint, 4> Outline(Handle handle, QPoint pointer) const;
    // Releases a handle drag at `pointer`. `pixelsPerDisplayPixel` converts the display's 2-pixel
    // dead zone to sheet pixels. False when the edit was refused or ignored (nothing changed).
    bool ReleaseHandle(Handle handle, QPoint pointer, double pixelsPerDisplayPixel,
                       const OverlaySheet& sheet);

  private:
    void PlaceCornerHandles(const MarkerCorners& c);
    void CentreEdgeHandles();
    void ShiftHandles(QPoint by);
    // Warps the capture into Corners() and places the layer at their origin.
    bool Rewarp();
    QImage Filtered(const QImage& warped) const;

    QImage m_capture;
    OverlayFilters m_filters;
    QImage m_layer;
    QPoint m_position;
    QSize m_reference;
    int m_handleSide = 18;
    std::array<QPoint, kHandleCount> m_handles{};
};

}  // namespace deskmate::projector
