#pragma once
// The image window's strip for several pages, beside its tool buttons: back and forward through
// the pages, which page is shown, and while an all-pages run scans, which page it is on with a
// Stop that ends the run. Hidden while the window holds one sheet.
//
// Threads: GUI thread only.

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace deskmate::imagewin {

class PageStrip : public QWidget {
    Q_OBJECT
  public:
    explicit PageStrip(QWidget* parent);

    // Page `number` (the board's) is shown, the `index`-th (1-based) of `count`.
    void ShowPage(int number, int index, int count, bool canBack, bool canForward);
    // A run scans page `number`, the `index`-th of `count`: stepping is off, Stop is on.
    void ShowScanning(int number, int index, int count);
    // The run is over: Stop goes.
    void EndRun();
    // Stop was pressed since the run began.
    bool StopRequested() const { return m_stopRequested; }
    // A run is under way (between the first ShowScanning and EndRun).
    bool Running() const { return m_running; }

    QToolButton* SpBtPagePrev = nullptr;
    QToolButton* SpBtPageNext = nullptr;
    QLabel* LabelPage = nullptr;
    QPushButton* ButtonStopPages = nullptr;

  signals:
    // Back (-1) or forward (+1).
    void StepRequested(int delta);

  private:
    void Fit();

    bool m_stopRequested = false;
    bool m_running = false;
};

}  // namespace deskmate::imagewin
