#pragma once
// The marker manager as the main panel sees it: the four marker windows of the projector work.

#include <QColor>
#include <QRect>

#include "main/WindowInterfaces.h"
#include "projector/TfrmMakerManager.h"

namespace deskmate::main {

class MarkerWindows final : public MarkerManager {
  public:
    explicit MarkerWindows(projector::TfrmMakerManager& manager) : m_manager(manager) {}
    void ShowMarkers(bool show, const QColor& colour, const QRect& monitor) override {
        m_colour = colour;
        m_monitor = monitor;
        m_manager.SetMarkers(show, colour, monitor);
    }
    void RaiseMarkers() override { m_manager.RaiseMarkers(); }

    bool Shown() const { return m_manager.Shown(); }
    QColor Colour() const { return m_colour; }
    QRect Monitor() const { return m_monitor; }
    projector::TfrmMakerManager& Manager() { return m_manager; }

  private:
    projector::TfrmMakerManager& m_manager;
    QColor m_colour;
    QRect m_monitor;
};

}  // namespace deskmate::main
