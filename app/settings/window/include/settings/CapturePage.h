#pragma once
// The capture page of the T-30 layout: the projector monitor and the marker colour for position
// detection. Nothing of it is saved; the main window keeps the two choices.

#include <QObject>

namespace deskmate::settings {

class CaptureHost;
class TFormSettings;

class CapturePage : public QObject {
    Q_OBJECT
  public:
    // `form` must outlive the page. GUI thread.
    explicit CapturePage(TFormSettings& form);

    // Until set (the main window sets it at start) the lists stay empty and OK only closes.
    void SetHost(CaptureHost* host) { m_host = host; }

    // The T-30 layout: the colour list and the monitor list from a fresh monitor table.
    void Fill();
    // The two lists select the main window's choices.
    void ShowChoices();
    // OK: the choices go to the main window, then the window closes.
    void Accept();

  private:
    TFormSettings& m_form;
    CaptureHost* m_host = nullptr;
};

}  // namespace deskmate::settings
