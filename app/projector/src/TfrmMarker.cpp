#include "projector/TfrmMarker.h"

#include <QLabel>
#include <QPixmap>

#include "projector/MarkerPlacement.h"

namespace deskmate::projector {

TfrmMarker::TfrmMarker(int number, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmMarker%1").arg(number));
    // Shown without taking the focus from the panel or the user's application.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kMarkerSeeThrough));
    setPalette(palette);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
}

void TfrmMarker::Prepare(int side, int inset, const QColor& colour, QPoint topLeft) {
    m_picture = DrawMarker(side, inset, colour);
    Image1->setGeometry(0, 0, side, side);
    Image1->setPixmap(QPixmap::fromImage(m_picture));
    setGeometry(topLeft.x(), topLeft.y(), side, side);
    // The window's shape is the ring: the yellow is not part of the window at all, which works
    // on every X desktop, composited or not, where a translucent window needs a compositor.
    setMask(MarkerShape(m_picture));
}

}  // namespace deskmate::projector
