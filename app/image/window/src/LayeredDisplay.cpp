#include "imagewin/LayeredDisplay.h"

#include <QMouseEvent>
#include <QPainter>

#include "imaging/Resample.h"

namespace deskmate::imagewin {

LayeredDisplay::LayeredDisplay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LayeredDisplay::Refresh() {
    m_composite = m_layers.Composite();
    m_scaled = QPixmap();
    update();
}

QPoint LayeredDisplay::ToImage(QPoint point) const {
    if (m_composite.isNull() || width() <= 0 || height() <= 0) return point;
    return {point.x() * m_composite.width() / width(), point.y() * m_composite.height() / height()};
}

QPoint LayeredDisplay::ToWidget(QPoint point) const {
    if (m_composite.isNull() || m_composite.width() <= 0 || m_composite.height() <= 0) return point;
    return {point.x() * width() / m_composite.width(), point.y() * height() / m_composite.height()};
}

void LayeredDisplay::SetOutline(const QPolygon& outline) {
    m_outline = outline;
    update();
}

void LayeredDisplay::resizeEvent(QResizeEvent* event) {
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
}

void LayeredDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_composite.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize devicePixels = (QSizeF(size()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != devicePixels) {
        // Scaled once per size, smoothly and straight to the screen's pixels, so neither the
        // paint nor the platform stretches it a second time. Our own resample reads the 24-bit
        // sheet as it is; Qt's smooth scaling would first make a 32-bit copy of the whole sheet,
        // a third more than the sheet itself, just to throw it away.
        m_scaled = QPixmap::fromImage(imaging::ResampleSmooth(m_composite, devicePixels));
        m_scaled.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(0, 0, m_scaled);
    if (!m_outline.isEmpty()) {
        QPolygon onScreen;
        for (const QPoint& p : m_outline) onScreen << ToWidget(p);
        painter.setPen(QPen(Qt::red, 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(onScreen);
    }
}

void LayeredDisplay::mousePressEvent(QMouseEvent* event) {
    const QPoint at = ToImage(event->position().toPoint());
    emit LayerPressed(m_layers.LayerAt(at), at, event->button());
}

void LayeredDisplay::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMoved(ToImage(event->position().toPoint()));
}

void LayeredDisplay::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseReleased(ToImage(event->position().toPoint()), event->button());
}

}  // namespace deskmate::imagewin
