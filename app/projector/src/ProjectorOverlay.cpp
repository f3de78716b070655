/*
 * Keeps a captured image, warped onto a four-corner quad, as a movable layer on the sheet. Eight
 * square handles, four corners and four edge midpoints, let the user reshape it. Each handle is
 * stored as the top-left of a square m_handleSide wide, so Corners and PlaceCornerHandles convert
 * between handles and the quad's outer corners. Build seeds the handles and the layer from
 * detected corners; MoveLayer and ReleaseHandle then move or reshape the layer, shifting the
 * handles with m_position so they stay on it.
 */
#include "projector/ProjectorOverlay.h"

#include <algorithm>
#include <cstdlib>

namespace deskmate::projector {
namespace {

constexpr QRgb kHandleColour = 0xFFFFFF80;  // (255, 255, 128)
// Captures of at least this size take the first filter set.
constexpr int kLargeCaptureWidth = 1024;
constexpr int kLargeCaptureHeight = 768;

std::size_t At(Handle h) {
    return static_cast<std::size_t>(h);
}

QPoint Mid(QPoint a, QPoint b) {
    return {(a.x() + b.x()) / 2, (a.y() + b.y()) / 2};
}

MarkerCorners FromPoints(const std::array<QPoint, 4>& p) {
    MarkerCorners c;
    for (std::size_t i = 0; i < 4; ++i) {
        c.x[i] = p[i].x();
        c.y[i] = p[i].y();
    }
    return c;
}

std::array<QPoint, 4> ToPoints(const MarkerCorners& c) {
    return {QPoint(c.x[0], c.y[0]), QPoint(c.x[1], c.y[1]), QPoint(c.x[2], c.y[2]),
            QPoint(c.x[3], c.y[3])};
}

// The layer's top-left: the further-left of the two left corners and the higher of the two top
// corners.
QPoint Origin(const MarkerCorners& c) {
    return {std::min(c.x[0], c.x[3]), std::min(c.y[0], c.y[1])};
}

// Takes the longer of the top and bottom edges, so a tapered quad is measured at its widest.
int OutlineWidth(const std::array<QPoint, 4>& o) {
    return std::max(std::abs(o[1].x() - o[0].x()), std::abs(o[2].x() - o[3].x()));
}

int OutlineHeight(const std::array<QPoint, 4>& o) {
    return std::max(std::abs(o[3].y() - o[0].y()), std::abs(o[2].y() - o[1].y()));
}

bool IsCorner(Handle h) {
    return h == Handle::TopLeft || h == Handle::TopRight || h == Handle::BottomRight ||
           h == Handle::BottomLeft;
}

}  // namespace

// 36-pixel handles at resolution 1, otherwise 18.
int HandleSide(int resolution) {
    return resolution == 1 ? 36 : 18;
}

QImage HandleGlyph(int side) {
    QImage glyph(side, side, QImage::Format_RGB888);
    glyph.fill(QColor::fromRgb(kHandleColour));
    return glyph;
}

// True when each edge's two ends differ by at most 20% of the size across that edge. For a width
// of 1000, the right and left edges may lean by up to 200 pixels.
bool NearRectangle(const MarkerCorners& c, int width, int height) {
    const double w = 0.2 * width;
    const double h = 0.2 * height;
    return std::abs(c.y[0] - c.y[1]) <= h && std::abs(c.x[1] - c.x[2]) <= w &&
           std::abs(c.y[2] - c.y[3]) <= h && std::abs(c.x[3] - c.x[0]) <= w;
}

void ProjectorOverlay::Clear() {
    m_capture = QImage();
    m_layer = QImage();
    m_position = {};
    m_reference = {};
    m_handles = {};
}

// Right handles sit s left of their corner and bottom handles s above it, so s is added back to
// reach the quad's outer corners; PlaceCornerHandles does the inverse.
MarkerCorners ProjectorOverlay::Corners() const {
    const int s = m_handleSide;
    const QPoint tl = m_handles[At(Handle::TopLeft)];
    const QPoint tr = m_handles[At(Handle::TopRight)];
    const QPoint br = m_handles[At(Handle::BottomRight)];
    const QPoint bl = m_handles[At(Handle::BottomLeft)];
    return FromPoints({tl, QPoint(tr.x() + s, tr.y()), QPoint(br.x() + s, br.y() + s),
                       QPoint(bl.x(), bl.y() + s)});
}

void ProjectorOverlay::PlaceCornerHandles(const MarkerCorners& c) {
    const int s = m_handleSide;
    m_handles[At(Handle::TopLeft)] = {c.x[0], c.y[0]};
    m_handles[At(Handle::TopRight)] = {c.x[1] - s, c.y[1]};
    m_handles[At(Handle::BottomRight)] = {c.x[2] - s, c.y[2] - s};
    m_handles[At(Handle::BottomLeft)] = {c.x[3], c.y[3] - s};
}

// Edge handles sit at the midpoints of the corner handles' top-lefts, so they are recentred after
// any corner handle moves.
void ProjectorOverlay::CentreEdgeHandles() {
    const QPoint tl = m_handles[At(Handle::TopLeft)];
    const QPoint tr = m_handles[At(Handle::TopRight)];
    const QPoint br = m_handles[At(Handle::BottomRight)];
    const QPoint bl = m_handles[At(Handle::BottomLeft)];
    m_handles[At(Handle::Top)] = Mid(tl, tr);
    m_handles[At(Handle::Right)] = Mid(tr, br);
    m_handles[At(Handle::Bottom)] = Mid(bl, br);
    m_handles[At(Handle::Left)] = Mid(tl, bl);
}

void ProjectorOverlay::ShiftHandles(QPoint by) {
    for (QPoint& h : m_handles) h += by;
}

// The large filter set is chosen only when the capture meets both minimums; a 1280x720 capture
// takes the small set.
QImage ProjectorOverlay::Filtered(const QImage& warped) const {
    const bool large =
        m_capture.width() >= kLargeCaptureWidth && m_capture.height() >= kLargeCaptureHeight;
    return imaging::Filter3x3(warped, large ? m_filters.large : m_filters.small);
}

// Rebuilds the layer from the current handles and places it at the new quad's origin; returns
// false when warping yields no image.
bool ProjectorOverlay::Rewarp() {
    const MarkerCorners c = Corners();
    const QPoint origin = Origin(c);
    imaging::Quad quad;
    // Quad corners are made relative to origin so the warped image starts at (0,0).
    for (std::size_t i = 0; i < 4; ++i) quad[i] = QPoint(c.x[i], c.y[i]) - origin;
    const QImage warped = imaging::WarpIntoQuad(m_capture, quad);
    m_layer = warped.isNull() ? QImage() : Filtered(warped);
    m_position = origin;
    return !m_layer.isNull();
}

MarkerCorners ProjectorOverlay::Build(const MarkerCorners& detected, const OverlaySheet& sheet,
                                      int handleSide) {
    m_layer = QImage();
    m_handleSide = handleSide;
    MarkerCorners c = detected;
    // Without a capture, the detected corners come back unchanged and the layer stays cleared.
    if (m_capture.isNull()) return c;
    const int wc = m_capture.width();
    const int hc = m_capture.height();
    // With no detection, a default upright quad is 90% of the body height tall and follows the
    // capture's aspect. A body height of 600 and a 1280x960 capture give a = 540 and b = 720.
    if (c.IsZero()) {
        const int a = static_cast<int>(sheet.bodyHeight * 0.9);
        const int b = static_cast<int>(static_cast<double>(a) * wc / hc);
        c.x = {0, b, b, 0};
        c.y = {0, 0, a, a};
    }
    PlaceCornerHandles(c);
    const QPoint origin = Origin(c);
    imaging::Quad quad;
    for (std::size_t i = 0; i < 4; ++i) quad[i] = QPoint(c.x[i], c.y[i]) - origin;
    const QImage warped = imaging::WarpIntoQuad(m_capture, quad);
    // m_reference keeps this first warped size; ReleaseHandle limits later edge drags to 75%–125%
    // of it.
    m_reference = warped.size();

    QPoint position;
    // Only a real detection that is close to a rectangle keeps its own place, moved down below the
    // header. A zero detection always takes the else branch, and the returned corners then carry
    // the fallback top-left.
    if ((detected.x[0] != 0 || detected.y[0] != 0) && NearRectangle(c, wc, hc)) {
        position = origin + QPoint(0, sheet.headerHeight);
    } else {
        position = {static_cast<int>(0.1 * sheet.displayControl.width()),
                    static_cast<int>(0.1 * sheet.displayControl.height()) + sheet.headerHeight};
        c.x[0] = position.x();
        c.y[0] = position.y();
    }
    // The handles' bounding top-left is moved to position, carrying all the corner handles
    // together.
    const QPoint handlesOrigin(
        std::min(m_handles[At(Handle::TopLeft)].x(), m_handles[At(Handle::BottomLeft)].x()),
        std::min(m_handles[At(Handle::TopLeft)].y(), m_handles[At(Handle::TopRight)].y()));
    ShiftHandles(position - handlesOrigin);
    CentreEdgeHandles();
    m_position = position;
    m_layer = warped.isNull() ? QImage() : Filtered(warped);
    return c;
}

// Clamps the requested top-left so the layer stays within the sheet bounds, between the header and
// footer bands, then moves the handles by the same offset.
void ProjectorOverlay::MoveLayer(QPoint topLeft, const OverlaySheet& sheet) {
    const QRect& b = sheet.bounds;
    const int right = b.left() + b.width();
    const int bottom = b.top() + b.height();
    int x = std::max(topLeft.x(), b.left());
    if (x + m_layer.width() > right) x = right - m_layer.width() + 2;
    int y = std::max(topLeft.y(), b.top() + sheet.headerHeight);
    if (y + m_layer.height() > bottom - sheet.footerHeight) {
        y = bottom - sheet.footerHeight - m_layer.height() + 2;
    }
    const QPoint moved(x, y);
    ShiftHandles(moved - m_position);
    m_position = moved;
}

// Predicts the quad's corners if handle were dropped at p. A corner handle replaces its corner; an
// edge handle moves only one coordinate of its edge's two corners.
std::array<QPoint, 4> ProjectorOverlay::Outline(Handle handle, QPoint p) const {
    std::array<QPoint, 4> o = ToPoints(Corners());
    switch (handle) {
        case Handle::TopLeft:
            o[0] = p;
            break;
        case Handle::TopRight:
            o[1] = p;
            break;
        case Handle::BottomRight:
            o[2] = p;
            break;
        case Handle::BottomLeft:
            o[3] = p;
            break;
        case Handle::Top:
            o[0].setY(p.y());
            o[1].setY(p.y());
            break;
        case Handle::Bottom:
            o[2].setY(p.y());
            o[3].setY(p.y());
            break;
        case Handle::Left:
            o[0].setX(p.x());
            o[3].setX(p.x());
            break;
        case Handle::Right:
            o[1].setX(p.x());
            o[2].setX(p.x());
            break;
    }
    return o;
}

bool ProjectorOverlay::ReleaseHandle(Handle handle, QPoint p, double pixelsPerDisplayPixel,
                                     const OverlaySheet& sheet) {
    // Every rejected drop returns false and changes nothing; only the accepted path moves handles
    // and rewarps.
    if (m_capture.isNull()) return false;
    const std::array<QPoint, 4> current = ToPoints(Corners());
    const std::array<QPoint, 4> outline = Outline(handle, p);
    const int s = m_handleSide;
    if (IsCorner(handle)) {
        if (outline == current) return false;
        // Without a layer, m_reference gives the size.
        const QSize layer = m_layer.isNull() ? m_reference : m_layer.size();
        if (!NearRectangle(FromPoints(outline), layer.width(), layer.height())) return false;
        const bool top = handle == Handle::TopLeft || handle == Handle::TopRight;
        const bool left = handle == Handle::TopLeft || handle == Handle::BottomLeft;
        const std::size_t corner = handle == Handle::TopLeft       ? 0
                                   : handle == Handle::TopRight    ? 1
                                   : handle == Handle::BottomRight ? 2
                                                                   : 3;
        const int horizontalEdge = top ? std::abs(current[1].x() - current[0].x())
                                       : std::abs(current[2].x() - current[3].x());
        const int verticalEdge = left ? std::abs(current[3].y() - current[0].y())
                                      : std::abs(current[2].y() - current[1].y());
        // A corner may move at most 20% of each adjoining edge: with a top edge of 800, the
        // top-left corner may shift up to 160 pixels sideways.
        if (std::abs(p.x() - current[corner].x()) > 0.2 * horizontalEdge ||
            std::abs(p.y() - current[corner].y()) > 0.2 * verticalEdge) {
            return false;
        }
        // Right and bottom handles are stored s before their corner, so the handle is placed to
        // put the quad's corner at p.
        m_handles[At(handle)] = {left ? p.x() : p.x() - s, top ? p.y() : p.y() - s};
    } else {
        const bool vertical = handle == Handle::Top || handle == Handle::Bottom;
        const int before = vertical ? OutlineHeight(current) : OutlineWidth(current);
        const int after = vertical ? OutlineHeight(outline) : OutlineWidth(outline);
        // Drags that change the size by no more than 2 * pixelsPerDisplayPixel are ignored.
        if (std::abs(after - before) <= 2 * pixelsPerDisplayPixel) return false;
        const int reference = vertical ? m_reference.height() : m_reference.width();
        // With a reference height of 600, a top or bottom drag is accepted only for new heights of
        // 450 to 750.
        if (after < 0.75 * reference || after > 1.25 * reference) return false;
        auto& h = m_handles;
        const auto moveBy = [&](std::initializer_list<Handle> which, QPoint by) {
            for (Handle w : which) h[At(w)] += by;
        };
        switch (handle) {
            case Handle::Top: {
                // The outermost of the edge's three handles is brought to p, and the others keep
                // their offsets from it. For Bottom and Right, s is added so that the outer edge,
                // not the handle's top-left, meets p.
                const int top = std::min({h[At(Handle::TopLeft)].y(), h[At(Handle::TopRight)].y(),
                                          h[At(Handle::Top)].y()});
                moveBy({Handle::TopLeft, Handle::TopRight, Handle::Top}, {0, p.y() - top});
                break;
            }
            case Handle::Bottom: {
                const int bottom =
                    std::max({h[At(Handle::BottomLeft)].y(), h[At(Handle::BottomRight)].y(),
                              h[At(Handle::Bottom)].y()}) +
                    s;
                moveBy({Handle::BottomLeft, Handle::BottomRight, Handle::Bottom},
                       {0, p.y() - bottom});
                break;
            }
            case Handle::Left: {
                const int left = std::min({h[At(Handle::TopLeft)].x(),
                                           h[At(Handle::BottomLeft)].x(), h[At(Handle::Left)].x()});
                moveBy({Handle::TopLeft, Handle::BottomLeft, Handle::Left}, {p.x() - left, 0});
                break;
            }
            // Only Right reaches here, because corner handles took the other branch.
            default: {
                const int right =
                    std::max({h[At(Handle::TopRight)].x(), h[At(Handle::BottomRight)].x(),
                              h[At(Handle::Right)].x()}) +
                    s;
                moveBy({Handle::TopRight, Handle::BottomRight, Handle::Right}, {p.x() - right, 0});
                break;
            }
        }
    }
    CentreEdgeHandles();
    // Rewarp also sets m_position to the new quad's origin, which is then clamped below.
    Rewarp();
    // Held on the base image; unlike a drag, the bands do not count here.
    const QRect& b = sheet.bounds;
    QPoint held = m_position;
    held.setX(std::max(held.x(), b.left()));
    held.setY(std::max(held.y(), b.top()));
    if (held.x() + m_layer.width() > b.left() + b.width()) {
        held.setX(b.left() + b.width() - m_layer.width() + 2);
    }
    if (held.y() + m_layer.height() > b.top() + b.height()) {
        held.setY(b.top() + b.height() - m_layer.height() + 2);
    }
    ShiftHandles(held - m_position);
    m_position = held;
    return true;
}

}  // namespace deskmate::projector
