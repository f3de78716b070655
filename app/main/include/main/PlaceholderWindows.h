#pragma once
// Hidden stand-ins for the windows other parts of the application build. Each is a real window
// of its own, created in the start-up order and never shown until its part replaces it.

#include <QWidget>

#include "main/WindowInterfaces.h"

namespace deskmate::main {

class PlaceholderDesigner final : public QWidget, public DesignerWindow {
  public:
    explicit PlaceholderDesigner(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    bool CloseQuery() override { return m_allowClose; }
    void SetAllowClose(bool allow) { m_allowClose = allow; }

  private:
    bool m_allowClose = true;
};

// A plain hidden window for the PDF progress dialog and the designer's text dialog.
class PlaceholderWindow final : public QWidget {
  public:
    explicit PlaceholderWindow(const QString& name, QWidget* parent = nullptr);
};

}  // namespace deskmate::main
