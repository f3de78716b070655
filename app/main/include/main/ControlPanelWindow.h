#pragma once
// A control panel of the panels component as the main panel drives it.

#include "main/WindowInterfaces.h"
#include "panels/ControlPanelForm.h"

namespace deskmate::main {

class ControlPanelWindow final : public ControlPanel {
  public:
    // `form` must outlive this object.
    explicit ControlPanelWindow(panels::ControlPanelForm& form) : m_form(form) {}

    QWidget* Widget() override { return &m_form; }
    void ShowModal() override { m_form.ShowModal(); }

  private:
    panels::ControlPanelForm& m_form;
};

}  // namespace deskmate::main
