#pragma once
// Hidden stand-ins for the windows other parts of the application build. Each is a real window
// of its own, created in the start-up order and never shown until its part replaces it.

#include <QWidget>

#include "main/WindowInterfaces.h"

namespace deskmate::main {

class PlaceholderMarkerManager final : public QObject, public MarkerManager {
  public:
    explicit PlaceholderMarkerManager(QObject* parent = nullptr) : QObject(parent) {}
    void ShowMarkers(bool show, const QColor& colour) override {
        m_shown = show;
        m_colour = colour;
    }
    void RaiseMarkers() override {}
    bool Shown() const { return m_shown; }
    QColor Colour() const { return m_colour; }

  private:
    bool m_shown = false;
    QColor m_colour;
};

// A plain hidden window for the full-screen window and the PDF progress dialog.
class PlaceholderWindow final : public QWidget {
  public:
    explicit PlaceholderWindow(const QString& name, QWidget* parent = nullptr);
};

}  // namespace deskmate::main
