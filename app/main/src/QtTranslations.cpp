/*
 * Installs Qt's own Japanese translations when the language is JPN. One translator at a time is
 * kept in a function-local static, so each call first removes the translator installed by the call
 * before.
 */
#include "main/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace deskmate::main {

namespace {

std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool InstallQtTranslations(const QString& language) {
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Any language other than JPN leaves Qt untranslated and still counts as success.
    if (language != QStringLiteral("JPN")) return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load returns false with no translator installed, because the previous one was
        // already removed above.
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}  // namespace deskmate::main
