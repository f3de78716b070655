#pragma once
// Answers a modal window when it is shown, not after a guessed time: a timer set before the
// window is asked for fires too early on a busy machine, and a click that comes before the window
// runs its loop leaves that loop waiting for ever. For tests that link Qt Widgets.

#include <QAbstractButton>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace deskmate::testing {

// Clicks `button` once `window` is next shown, from inside the loop the window runs (the click
// is posted on the show, and a modal window's loop takes it). Lives as long as the wait for the
// window; destroyed first, it clicks nothing.
class ClickWhenShown : public QObject {
  public:
    ClickWhenShown(QWidget& window, QAbstractButton& button) : m_window(window), m_button(&button) {
        m_window.installEventFilter(this);
    }
    ~ClickWhenShown() override { m_window.removeEventFilter(this); }
    ClickWhenShown(const ClickWhenShown&) = delete;
    ClickWhenShown& operator=(const ClickWhenShown&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_window.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (m_button) m_button->click();
            });
        }
        return false;
    }

  private:
    QWidget& m_window;
    QPointer<QAbstractButton> m_button;
};

}  // namespace deskmate::testing
