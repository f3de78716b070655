/*
 * Parses a driver tool's command line into ToolOptions: a help flag and a root folder. The root
 * comes from --root DIR or --root=DIR, otherwise from the environment value passed in. The first
 * bad argument stops parsing with an error message, and the root is made absolute and normalized
 * only at the end.
 */
#include "drvtools/ToolOptions.h"

#include <QFile>

namespace deskmate::tools {

namespace {

std::filesystem::path AbsoluteRoot(const QString& root) {
    // Resolves against the current folder, so "stage/../out" run from "/tmp" becomes "/tmp/out".
    return std::filesystem::absolute(std::filesystem::path(QFile::encodeName(root).toStdString()))
        .lexically_normal();
}

}  // namespace

ToolOptions ParseToolOptions(const QStringList& arguments, const QString& rootFromEnvironment) {
    ToolOptions options;
    QString root = rootFromEnvironment;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--root")) {
            if (i + 1 == arguments.size()) {
                options.error = QStringLiteral("--root needs a folder");
                return options;
            }
            // A later root replaces an earlier one, so "--root a --root=b" works below "b".
            root = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--root="))) {
            // Skips the seven characters of "--root="; an empty value such as "--root=" clears a
            // root taken from the environment, leaving none.
            root = argument.mid(7);
        } else {
            options.error = QStringLiteral("unknown argument '%1'").arg(argument);
            return options;
        }
    }
    if (!root.isEmpty()) options.root = AbsoluteRoot(root);
    return options;
}

QString ToolUsage(const QString& tool, const QString& what) {
    return QStringLiteral(
               "Usage: %1 [--root DIR]\n"
               "%2\n"
               "  --root DIR  work below DIR instead of / (also: %3=DIR); udev is then left "
               "alone\n")
        .arg(tool, what, QLatin1String(kInstallRootVariable));
}

}  // namespace deskmate::tools
