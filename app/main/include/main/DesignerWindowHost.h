#pragma once
// The header/footer designer as the main panel sees it.

#include "hfwindow/TFormHF.h"
#include "main/WindowInterfaces.h"

namespace deskmate::main {

class DesignerWindowHost final : public DesignerWindow {
  public:
    explicit DesignerWindowHost(hfwindow::TFormHF& window) : m_window(window) {}
    QWidget* Widget() override { return &m_window; }
    bool CloseQuery() override { return m_window.CloseQuery(); }

  private:
    hfwindow::TFormHF& m_window;
};

}  // namespace deskmate::main
