#include "sim/ProjectedMarkers.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace deskmate::sim {

namespace {

struct MarkerInk {
    QColor fill;
    QColor outline;
};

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

bool PaintProjectedMarkers(QImage& sheet, const ProjectedScreen& projection, int markerColour) {
    MarkerInk ink;
    if (!InkFor(markerColour, ink) || projection.onSheet.size() != 4 || sheet.isNull()) {
        return false;
    }
    const QRectF screen(QPointF(0, 0), QSizeF(projection.screen));
    QTransform toSheet;
    if (screen.isEmpty() ||
        !QTransform::quadToQuad(QPolygonF(screen).mid(0, 4), projection.onSheet, toSheet)) {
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
