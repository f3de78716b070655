/*
 * The Dialogs interface answered by real modal dialogs that the user sees, where ScriptedDialogs
 * answers the same calls from a script for tests; code holding a Dialogs reference works with
 * either.
 */
#pragma once
// Dialogs shown with Qt's standard message boxes, file dialogs and print dialog.

#include "platform/Dialogs.h"

namespace deskmate::platform {

class QtDialogs final : public Dialogs {
  public:
    // No override repeats the interface's default arguments, since defaults follow the static
    // type: through a Dialogs reference icon and parent may be left out, but a call on a QtDialogs
    // object must pass them all.
    void Message(const QString& text, const QString& caption, Icon icon, QWidget* parent) override;
    Answer Question(const QString& text, const QString& caption, Buttons buttons,
                    QWidget* parent) override;
    QString OpenFileName(const QString& caption, const QString& directory, const QString& filter,
                         QWidget* parent) override;
    QString SaveFileName(const QString& caption, const QString& fileName, const QString& filter,
                         QWidget* parent) override;
    SaveFileAnswer SaveFile(const SaveFileRequest& request, QWidget* parent) override;
    bool PrintSetup(PrintRequest& request, QWidget* parent) override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t initial, QWidget* parent) override;
};

}  // namespace deskmate::platform
