#pragma once
// The model-selection window, shown from the tray's settings item while no board is attached,
// so the user can prepare settings, header/footer files and capture options for a model.

#include <QDialog>

class QPushButton;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::settings {
class RadioGroup;
class TFormSettings;
}  // namespace deskmate::settings

namespace deskmate::main {

class TFormMain;

class TFormModelSelect : public QDialog {
    Q_OBJECT
  public:
    TFormModelSelect(TFormMain& mainWindow, settings::TFormSettings& settingsWindow,
                     QWidget* parent = nullptr);

    // Shown by the user (the tray): closing without OK minimises to the tray.
    void ShowByUser();
    void BtModelSelectClick();

    settings::RadioGroup* rgModelSelect = nullptr;
    QPushButton* BtModelSelect = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    TFormMain& m_main;
    settings::TFormSettings& m_settings;
    bool m_shownByUser = false;
};

}  // namespace deskmate::main
