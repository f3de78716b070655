#pragma once
// The display control of the image window: a layer stack drawn stretched to the control's size
// (the window keeps the control in the sheet's proportion). It draws into device pixels so the
// sheet stays sharp on high-density screens, and tells its owner which layer the mouse pressed,
// moved over or released, in base-image pixels.

#include <QPixmap>
#include <QPolygon>
#include <QWidget>

#include "imagewin/LayerStack.h"

namespace deskmate::imagewin {

class LayeredDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit LayeredDisplay(QWidget* parent = nullptr);

    LayerStack& Layers() { return m_layers; }
    const LayerStack& Layers() const { return m_layers; }
    // Re-composes after the stack changed and repaints.
    void Refresh();
    // What is drawn before stretching: base plus shown layers.
    const QImage& Composite() const { return m_composite; }
    // Maps a point of the control to base-image pixels, and back.
    QPoint ToImage(QPoint widgetPoint) const;
    QPoint ToWidget(QPoint imagePoint) const;
    // A closed outline (base-image pixels) drawn in red, 1 pixel, over the sheet; empty: none.
    void SetOutline(const QPolygon& outline);
    const QPolygon& Outline() const { return m_outline; }

  signals:
    // layer is -1 where no shown layer lies under the point.
    void LayerPressed(int layer, QPoint imagePoint, Qt::MouseButton button);
    void MouseMoved(QPoint imagePoint);
    void MouseReleased(QPoint imagePoint, Qt::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    LayerStack m_layers;
    QImage m_composite;
    QPixmap m_scaled;  // the composite at the control's size in device pixels
    QPolygon m_outline;
};

}  // namespace deskmate::imagewin
