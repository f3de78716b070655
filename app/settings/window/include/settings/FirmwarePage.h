#pragma once
// The settings window's board update page: the board program's and IPL's versions, and the
// update of the board program from a ".mot" file. The file is read and checked before the
// board is asked; the session sends and waits; the board then converts, erases and writes on
// its own and reports its four steps, which this page shows.
//
// GUI thread. While an update runs the page emits Busy(true): the window's Close and the tray's
// exit item must stay off until it has ended.

#include "settings/TransferPage.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace deskmate::settings {

class FirmwarePage : public TransferPage {
    Q_OBJECT
  public:
    FirmwarePage(device::DeviceSession& session, platform::Dialogs& dialogs,
                 QWidget* parent = nullptr);

    // The board's version texts as the session holds them (the window's Show).
    void ShowVersions();
    // The window closes: no file, bar at 0, no step text.
    void Clear();
    // The board arrived: a chosen file can be sent again.
    void BoardAttached();
    // The board's own progress (code 28); step 3 at 100 ends the update.
    void ShowBoardProgress(int step, int percent);
    // A service answer gives the Update button back.
    void EnableUpdate();

    void btFileOpenClick();
    void btUpdateClick();

    // The step texts and the completion text, fixed in the application.
    static QString StepText(int step);
    static QString CompletionText();

    QLabel* LabeFirmTitle = nullptr;
    QLabel* LabelFirmVer = nullptr;
    QLabel* LabelIPLTitle = nullptr;
    QLabel* LabelIPLVer = nullptr;
    QPushButton* btFileOpen = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btUpdate = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* progressLabel = nullptr;
};

}  // namespace deskmate::settings
