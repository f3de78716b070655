#pragma once
// The settings window's header/footer page: New and Edit (the designer's), and the transfer of
// a header/footer file's strips to the board. The file is read and checked first; the session
// sends the block and waits for the board's answer, which this page reports.
//
// GUI thread. While a transfer runs the page emits Busy(true): the window's Close and the
// tray's exit item stay off until it has ended.

#include "settings/TransferPage.h"

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace deskmate::settings {

class HeaderFooterPage : public TransferPage {
    Q_OBJECT
  public:
    HeaderFooterPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                     QWidget* parent = nullptr);

    // The window closes: no file, bar at 0, Transfer off.
    void Clear();
    // The board reported a state that moves its flags: ready (standby) or not.
    void FollowBoardState(bool ready);

    void btOpenHFDClick();
    void btTransHFDClick();

    QPushButton* btNewHF = nullptr;
    QPushButton* btEditHF = nullptr;
    QGroupBox* GrBxSetHFD = nullptr;
    QPushButton* btOpenHFD = nullptr;
    QLineEdit* edHfdName = nullptr;
    QPushButton* btTransHFD = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
};

}  // namespace deskmate::settings
