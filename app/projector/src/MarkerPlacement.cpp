#include "projector/MarkerPlacement.h"

#include <QPainter>
#include <vector>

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

QRegion MarkerShape(const QImage& picture) {
    // Built from the pixels rather than through a bitmap mask: a mask's bit sense differs between
    // QImage, QBitmap and the window system, and a shape taken the wrong way round shows the
    // yellow with the ring cut out of it.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> runs;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int x = 0;
        while (x < pixels.width()) {
            while (x < pixels.width() && row[x] == kMarkerSeeThrough) ++x;
            const int start = x;
            while (x < pixels.width() && row[x] != kMarkerSeeThrough) ++x;
            if (x > start) runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion shape;
    shape.setRects(runs.data(), static_cast<int>(runs.size()));
    return shape;
}

}  // namespace deskmate::projector
