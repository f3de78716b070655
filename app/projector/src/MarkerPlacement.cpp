#include "projector/MarkerPlacement.h"

#include <QPainter>

namespace deskmate::projector {

MarkerPlacement PlaceMarkers(const QRect& monitor) {
    const int mw = monitor.width();
    const int mh = monitor.height();
    const int ml = monitor.left();
    const int mt = monitor.top();
    MarkerPlacement placement;
    placement.side = static_cast<int>(mw * 0.03 * 0.9);
    placement.inset = static_cast<int>(mw * 0.005 * 0.9);
    placement.margin = static_cast<int>(mh * 0.022);
    const int s = placement.side;
    const int o = placement.margin;
    placement.positions = {QPoint(ml, mt + o), QPoint(ml + mw - s, mt + o),
                           QPoint(ml + mw - s, mt + mh - s - o), QPoint(ml, mt + mh - s - o)};
    return placement;
}

int ValidProjectorMonitor(int index, int monitorCount) {
    return index >= 0 && index < monitorCount ? index : 0;
}

QImage DrawMarker(int side, int inset, const QColor& fill) {
    QImage picture(side, side, QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    const QColor yellow = QColor::fromRgb(kMarkerSeeThrough);
    picture.fill(yellow);
    const QColor outline = fill == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    QPainter painter(&picture);
    // No antialiasing: a blended edge pixel would be neither the see-through yellow nor ink.
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRect(0, 0, side - 1, side - 1));
    painter.setBrush(yellow);
    painter.drawEllipse(QRect(inset, inset, side - 2 * inset - 1, side - 2 * inset - 1));
    return picture;
}

}  // namespace deskmate::projector
