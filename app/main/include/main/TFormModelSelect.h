#pragma once
// The model-selection window, shown from the tray's settings item while no board is attached,
// so the user can prepare settings, header/footer files and capture options for a model.

#include <QDialog>

#include "device/BoardCommands.h"

class QPushButton;

namespace deskmate::settings {
class RadioGroup;
class TFormSettings;
}  // namespace deskmate::settings

namespace deskmate::main {

class TFormModelSelect : public QDialog {
    Q_OBJECT
  public:
    TFormModelSelect(device::DeviceSession& session, settings::TFormSettings& settingsWindow,
                     QWidget* parent = nullptr);

    // Shown by the user (the tray): closing without OK minimises to the tray.
    void ShowByUser();
    void BtModelSelectClick();

    settings::RadioGroup* rgModelSelect = nullptr;
    QPushButton* BtModelSelect = nullptr;

  signals:
    // Shown by the user and closed without a choice while the settings window is not up: the
    // panel may go back to the tray.
    void LeftWithoutChoice();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    device::BoardCommands m_commands;
    settings::TFormSettings& m_settings;
    bool m_shownByUser = false;
};

}  // namespace deskmate::main
