#pragma once
// Qt's own texts (the file and print dialogs, standard buttons) in the interface's language, so
// that a Japanese interface does not open English dialogs.

#include <QString>

namespace deskmate::main {

// Installs Qt's translations for `language` ("JPN" or "ENG", as the language file names it) in
// place of any installed before; English needs none. False when the language's translations are
// not on this system (Debian's qt6-translations-l10n carries them): Qt's dialogs then stay
// English. GUI thread, after the QApplication exists.
bool InstallQtTranslations(const QString& language);

}  // namespace deskmate::main
