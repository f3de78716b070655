/*
 * A white widget that, when its grid flag is set, draws light-grey lines every 8 pixels in both
 * directions, then frames itself blue while active and white otherwise. Left-button presses emit
 * Clicked and every mouse move emits Hovered. Both setters repaint only when the value really
 * changes.
 */
#include "hfwindow/TImageBase.h"

#include <QMouseEvent>
#include <QPainter>

namespace deskmate::hfwindow {

namespace {
// The cross-hatch: lines 8 pixels apart both ways.
constexpr int kGridStep = 8;
}  // namespace

TImageBase::TImageBase(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TImageBase"));
    // Tracking is on so that moves with no button held also reach mouseMoveEvent and emit Hovered.
    setMouseTracking(true);
}

void TImageBase::SetActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    update();
}

void TImageBase::SetShowGrid(bool show) {
    if (m_showGrid == show) return;
    m_showGrid = show;
    update();
}

void TImageBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_showGrid) {
        painter.setPen(QColor(0xC0, 0xC0, 0xC0));
        for (int x = 0; x < width(); x += kGridStep) painter.drawLine(x, 0, x, height() - 1);
        for (int y = 0; y < height(); y += kGridStep) painter.drawLine(0, y, width() - 1, y);
    }
    painter.setPen(m_active ? QColor(Qt::blue) : QColor(Qt::white));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the right and bottom frame edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TImageBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void TImageBase::mouseMoveEvent(QMouseEvent*) {
    emit Hovered();
}

}  // namespace deskmate::hfwindow
