#pragma once
// What the firmware and header/footer pages share: a file row (a button that opens a file, the
// chosen file's name, a button that sends it), the upload's progress bar, and Busy, which keeps
// the window's Close and the tray's exit item off while the board is being written.
//
// GUI thread. The row's widgets are made by BuildFileRow(); each page lays them out itself.

#include <QString>
#include <QWidget>
#include <string>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace deskmate::device {
class DeviceSession;
}
namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::settings {

class TransferPage : public QWidget {
    Q_OBJECT
  public:
    // The upload, in percent of its 64-byte pieces.
    void ShowUploadBar(int percent);

  signals:
    void Busy(bool busy);

  protected:
    // Captions and object names of the row's widgets.
    struct FileRowTexts {
        QString openCaption;
        QString openName;
        QString fileNameName;
        QString sendCaption;
        QString sendName;
        QString barName;
    };

    TransferPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                 const QString& pageName, QWidget* parent);

    // The open button, the read-only file name, the send button (off until a file can go) and
    // the bar at 0, children of `owner`.
    void BuildFileRow(QWidget* owner, const FileRowTexts& texts);
    // Asks for a file of `filter` and shows its name. True when one was chosen while a board is
    // attached (the bar is then back at 0): the page decides whether it can be sent now.
    bool ChooseFile(const QString& filter);
    bool HasFile() const;
    std::string FilePath() const;
    // A send starts or ends: the send button and Busy follow.
    void SetBusy(bool busy);
    // No file, bar at 0, send off.
    void ClearFileRow();

    device::DeviceSession& m_session;
    platform::Dialogs& m_dialogs;
    QPushButton* m_openButton = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_sendButton = nullptr;
    QProgressBar* m_bar = nullptr;
};

}  // namespace deskmate::settings
