#pragma once
// The user-dialog service: every message box, question and file dialog of the application goes
// through it, so that tests can answer questions and read the exact text and caption shown.
//
// Threads: GUI thread only. Calls are modal and return when the user has answered.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace deskmate::platform {

enum class Answer { Ok, Yes, No, Cancel };

enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };

enum class Icon { None, Information, Warning, Error, Question };

// A save dialog with a list of file types that follows the user while it is open: a new type or
// a new folder may rename the file in its name field.
struct SaveFileRequest {
    QString caption;
    QString folder;
    QString fileName;     // without folder
    QStringList filters;  // "JPEG File (*.jpg)", ...
    int filterIndex = 1;  // 1-based, as the dialog's type list counts
    // The user chose type `filterIndex`; `fileName` is the text in the name field, `folder` the
    // folder shown. Returns the text the name field gets.
    std::function<QString(int filterIndex, const QString& fileName, const QString& folder)>
        typeChanged;
    // The user moved to `folder`. Returns the text the name field gets.
    std::function<QString(int filterIndex, const QString& fileName, const QString& folder)>
        folderChanged;
    // The user confirmed `fileName` (as typed, perhaps with a folder) with type `filterIndex`.
    // Returns the name actually meant; the dialog asks before replacing a file of that name.
    std::function<QString(int filterIndex, const QString& fileName)> confirmed;
};

struct SaveFileAnswer {
    QString path;  // empty when the user cancelled
    int filterIndex = 1;
};

// The printer and copies a print dialog settles on; the dialog starts from these.
struct PrintRequest {
    QString printerName;
    bool landscape = true;
    int copies = 1;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A message with an OK button.
    virtual void Message(const QString& text, const QString& caption, Icon icon = Icon::None,
                         QWidget* parent = nullptr) = 0;

    // A question; returns the button pressed (Cancel also when the box was closed).
    virtual Answer Question(const QString& text, const QString& caption, Buttons buttons,
                            QWidget* parent = nullptr) = 0;

    // A file to open / to save; an empty string when the user cancelled.
    virtual QString OpenFileName(const QString& caption, const QString& directory,
                                 const QString& filter, QWidget* parent = nullptr) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& fileName,
                                 const QString& filter, QWidget* parent = nullptr) = 0;
    virtual SaveFileAnswer SaveFile(const SaveFileRequest& request, QWidget* parent = nullptr) = 0;

    // The print dialog; false when the user cancelled. `request` holds the user's choices after.
    virtual bool PrintSetup(PrintRequest& request, QWidget* parent = nullptr) = 0;

    // A colour, 0x00RRGGBB, starting from `initial`; nothing when the user cancelled.
    virtual std::optional<std::uint32_t> ChooseColor(std::uint32_t initial,
                                                     QWidget* parent = nullptr) = 0;
};

}  // namespace deskmate::platform
