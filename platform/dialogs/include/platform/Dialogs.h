#pragma once
// The user-dialog service: every message box, question and file dialog of the application goes
// through it, so that tests can answer questions and read the exact text and caption shown.
//
// Threads: GUI thread only. Calls are modal and return when the user has answered.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QWidget;

namespace deskmate::platform {

enum class Answer { Ok, Yes, No, Cancel };

enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };

enum class Icon { None, Information, Warning, Error, Question };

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

    // A colour, 0x00RRGGBB, starting from `initial`; nothing when the user cancelled.
    virtual std::optional<std::uint32_t> ChooseColor(std::uint32_t initial,
                                                     QWidget* parent = nullptr) = 0;
};

}  // namespace deskmate::platform
