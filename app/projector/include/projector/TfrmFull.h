#pragma once
// The full-screen window: the flattened sheet on black, borderless and maximised, its display
// sized to the sheet's proportion and centred. A click anywhere closes it and frees its copy of
// the image. Created once, shown on demand. GUI thread.

#include <QImage>
#include <QWidget>

namespace deskmate::projector {

// The display control: the image stretched to its size.
class FullScreenDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit FullScreenDisplay(QWidget* parent = nullptr);
    void SetImage(QImage image);
    const QImage& Image() const { return m_image; }

  signals:
    void Clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QImage m_image;
};

class TfrmFull : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmFull(QWidget* parent = nullptr);

    // Shows `image` on `screen` (the primary screen when null), its display sized for the sheet
    // ratio r = height / width (FullScreenRatio).
    void ShowFullScreen(const QImage& image, double r, QScreen* screen = nullptr);

    FullScreenDisplay* VIkDisp1 = nullptr;

  signals:
    // The window is up: the main panel goes back on top.
    void Shown();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void CentreDisplay();
};

}  // namespace deskmate::projector
