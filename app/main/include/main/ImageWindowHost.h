/*
 * Adapts the image window to the ImageWindow interface that the main panel holds. Most calls pass
 * straight to the referenced TfrmImg, while the monitor table is kept here: RefreshMonitors
 * rebuilds it and Monitors returns a copy.
 */
#pragma once
// The image window as the main panel sees it.

#include "imagewin/TfrmImg.h"
#include "main/WindowInterfaces.h"

namespace deskmate::main {

class ImageWindowHost final : public ImageWindow {
  public:
    explicit ImageWindowHost(imagewin::TfrmImg& window) : m_window(window) {}
    QWidget* Widget() override { return &m_window; }
    bool HasUnsavedImage() const override { return m_window.HasUnsavedImage(); }
    void SkipSaveQuestion() override { m_window.SkipSaveQuestion(); }
    void SetFilePath(const QString& folder) override { m_window.SetFilePath(folder); }
    void SetScanOptions(int resolution, bool headerFooter) override {
        m_window.SetScanOptions(resolution, headerFooter);
    }
    std::vector<MonitorEntry> RefreshMonitors() override;
    std::vector<MonitorEntry> Monitors() const override { return m_monitors; }
    int CaptureMonitor(int index) override;

  private:
    // Held by reference, so the window must outlive this host.
    imagewin::TfrmImg& m_window;
    std::vector<MonitorEntry> m_monitors;
};

}  // namespace deskmate::main
