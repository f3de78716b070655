/*
 * Shows one image across a whole screen in a frameless black window that a click anywhere closes.
 * FullScreenDisplay is a child that paints the image stretched over its own rectangle.
 * ShowFullScreen sizes it from the screen and the ratio r, and the window keeps it centred on
 * every show and resize. Closing drops the image.
 */
#include "projector/TfrmFull.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "projector/FullScreenLayout.h"

namespace deskmate::projector {

FullScreenDisplay::FullScreenDisplay(QWidget* parent) : QWidget(parent) {
    // Both paint branches cover the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FullScreenDisplay::SetImage(QImage image) {
    m_image = std::move(image);
    update();
}

void FullScreenDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}

void FullScreenDisplay::mousePressEvent(QMouseEvent*) {
    emit Clicked();
}

TfrmFull::TfrmFull(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormFullDisp"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    VIkDisp1 = new FullScreenDisplay(this);
    VIkDisp1->setObjectName(QStringLiteral("VIkDisp1"));
    connect(VIkDisp1, &FullScreenDisplay::Clicked, this, &QWidget::close);
}

void TfrmFull::ShowFullScreen(const QImage& image, double r, QScreen* screen) {
    // A null screen falls back to the primary one.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // Stores a deep copy, so later changes to the caller's image don't reach the display.
    VIkDisp1->SetImage(image.copy());
    VIkDisp1->resize(FullScreenDisplaySize(area.size(), r));
    setGeometry(area);
    CentreDisplay();
    showMaximized();
    raise();
    activateWindow();
}

void TfrmFull::CentreDisplay() {
    VIkDisp1->move(CentredDisplay(size(), VIkDisp1->size()));
}

void TfrmFull::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's size can change as it is shown maximised, so the display is centred again here
    // and on each resize.
    CentreDisplay();
    emit Shown();
}

void TfrmFull::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CentreDisplay();
}

void TfrmFull::closeEvent(QCloseEvent* event) {
    VIkDisp1->SetImage(QImage());
    event->accept();
}

void TfrmFull::mousePressEvent(QMouseEvent*) {
    close();
}

}  // namespace deskmate::projector
