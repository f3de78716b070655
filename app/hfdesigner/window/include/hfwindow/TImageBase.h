#pragma once
// The base picture of one of the designer's two areas: white, with a one-pixel frame (blue while
// the area is active) and, when asked, the grid. It lies under the area's items; a click on it
// makes its area the active one.

#include <QWidget>

namespace deskmate::hfwindow {

class TImageBase : public QWidget {
    Q_OBJECT
  public:
    explicit TImageBase(QWidget* parent = nullptr);

    bool Active() const { return m_active; }
    void SetActive(bool active);
    bool ShowGrid() const { return m_showGrid; }
    // Redraws only when the value changes.
    void SetShowGrid(bool show);

  signals:
    void Clicked();
    void Hovered();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    bool m_active = false;
    bool m_showGrid = false;
};

}  // namespace deskmate::hfwindow
