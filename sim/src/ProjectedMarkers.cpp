/*
 * Paints what a projector casts onto a board sheet: a faint wash of a picture, and four ring
 * markers at the corners of the projected screen. Both painters map screen coordinates to sheet
 * coordinates through a quad-to-quad transform, built from the four sheet corners in
 * ProjectedScreen. Both return false without painting when that transform or their inputs are
 * unusable. ForScreen sizes and places the markers from the screen size alone.
 */
#include "sim/ProjectedMarkers.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>

namespace deskmate::sim {

namespace {

struct MarkerInk {
    QColor fill;
    QColor outline;
};

// Only indices 0 to 4 give an ink; the black fill gets a white outline, the other fills a black
// one. Any other index makes PaintProjectedMarkers return false.
bool InkFor(int markerColour, MarkerInk& ink) {
    switch (markerColour) {
        case 0:
            ink = {QColor(255, 255, 255), Qt::black};
            return true;
        case 1:
            ink = {QColor(255, 0, 0), Qt::black};
            return true;
        case 2:
            ink = {QColor(0, 255, 0), Qt::black};
            return true;
        case 3:
            ink = {QColor(0, 0, 255), Qt::black};
            return true;
        case 4:
            ink = {QColor(0, 0, 0), Qt::white};
            return true;
        default:
            return false;
    }
}

}  // namespace

// Side and inset scale with the screen width, the margin with its height. E.g. 1920×1080 gives
// side 51, inset 8, margin 23, with markers at (0,23), (1869,23), (1869,1006) and (0,1006),
// clockwise from the top left.
ProjectorMarkerLayout ProjectorMarkerLayout::ForScreen(QSize screen) {
    const int w = screen.width();
    const int h = screen.height();
    ProjectorMarkerLayout layout;
    layout.side = static_cast<int>(w * 0.03 * 0.9);
    layout.inset = static_cast<int>(w * 0.005 * 0.9);
    layout.margin = static_cast<int>(h * 0.022);
    const int s = layout.side;
    const int o = layout.margin;
    layout.positions = {QPoint(0, o), QPoint(w - s, o), QPoint(w - s, h - s - o),
                        QPoint(0, h - s - o)};
    return layout;
}

namespace {

// A polygon built from a rectangle repeats its first point, so mid(0,4) keeps the four corners
// (top-left, top-right, bottom-right, bottom-left) to pair with onSheet. Fails on an empty screen,
// on anything other than four sheet points, or when quadToQuad finds no transform.
bool ScreenToSheet(const ProjectedScreen& projection, QTransform& toSheet) {
    const QRectF screen(QPointF(0, 0), QSizeF(projection.screen));
    return projection.onSheet.size() == 4 && !screen.isEmpty() &&
           QTransform::quadToQuad(QPolygonF(screen).mid(0, 4), projection.onSheet, toSheet);
}

}  // namespace

bool PaintProjectedPicture(QImage& sheet, const ProjectedScreen& projection, const QImage& picture,
                           double strength) {
    QTransform toSheet;
    if (picture.isNull() || sheet.isNull() || !ScreenToSheet(projection, toSheet)) return false;
    // The light as it lands: the picture through the projector's transform on a white sheet.
    QImage light(sheet.size(), QImage::Format_RGB32);
    light.fill(Qt::white);
    {
        QPainter painter(&light);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(toSheet);
        // The picture fills the whole screen rectangle, so the transform lands it on the onSheet
        // quad; light pixels outside it stay white, and white subtracts nothing in the wash below.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(projection.screen)), picture);
    }
    // The scanner's own lamp outshines the projector: only a wash of the picture shows, and only
    // where the surface is light; ink absorbs both.
    const QImage::Format format = sheet.format();
    QImage out = sheet.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* lit = reinterpret_cast<const QRgb*>(light.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            // A pixel with any channel below 200 counts as ink and is left untouched.
            if (qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200) continue;
            // Darkens a light channel by how far the projected channel falls below white, times
            // strength; e.g. surface 255, projected 0 and strength 0.1 give 255 − 25 = 230.
            const auto wash = [strength](int surface, int projected) {
                return std::clamp(surface - static_cast<int>((255 - projected) * strength), 0, 255);
            };
            row[x] = qRgb(wash(qRed(p), qRed(lit[x])), wash(qGreen(p), qGreen(lit[x])),
                          wash(qBlue(p), qBlue(lit[x])));
        }
    }
    // Converting back returns the sheet in the format the caller passed in.
    sheet = out.convertToFormat(format);
    return true;
}

bool PaintProjectedMarkers(QImage& sheet, const ProjectedScreen& projection, int markerColour) {
    MarkerInk ink;
    QTransform toSheet;
    if (!InkFor(markerColour, ink) || sheet.isNull() || !ScreenToSheet(projection, toSheet)) {
        return false;
    }
    const ProjectorMarkerLayout layout = ProjectorMarkerLayout::ForScreen(projection.screen);
    const qreal s = layout.side;
    const qreal i = layout.inset;

    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(toSheet);
    for (const QPoint& at : layout.positions) {
        const QRectF outer(at, QSizeF(s, s));
        const QRectF hole = outer.adjusted(i, i, -i, -i);
        // The window's yellow hole and background are see-through: only the ring and the two
        // outlines reach the board.
        QPainterPath ring;
        // The two ellipses are filled with the path's default odd-even rule, so the inner one
        // becomes the hole of the ring.
        ring.addEllipse(outer);
        ring.addEllipse(hole);
        painter.fillPath(ring, ink.fill);
        painter.setPen(QPen(ink.outline, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(outer);
        painter.drawEllipse(hole);
    }
    return true;
}

}  // namespace deskmate::sim
