#pragma once
// One marker window: a small borderless top-most square on the projector monitor showing a ring
// of the marker colour. Everything of the see-through yellow is cut out of the window, so only
// the ring and its outlines reach the screen (and the board's scanner).

#include <QWidget>

class QLabel;

namespace deskmate::projector {

class TfrmMarker : public QWidget {
    Q_OBJECT
  public:
    // `number` 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left.
    explicit TfrmMarker(int number, QWidget* parent = nullptr);

    // Draws the ring for a side x side window and places it at `topLeft` (virtual-screen pixels).
    void Prepare(int side, int inset, const QColor& colour, QPoint topLeft);
    const QImage& Picture() const { return m_picture; }

    QLabel* Image1 = nullptr;

  private:
    QImage m_picture;
};

}  // namespace deskmate::projector
