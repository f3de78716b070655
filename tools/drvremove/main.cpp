// Drvremove: asks a running Vantor_dm to let go of the board, removes the board's udev rule and
// has udev forget it. Ends with exit code 0 whatever happened; each step that failed says so in
// one line on standard error.

#include <QCoreApplication>
#include <cstdio>

#include "drvtools/ApplicationRelease.h"
#include "drvtools/BoardAccessRule.h"
#include "drvtools/ToolOptions.h"

int main(int argc, char* argv[]) {
    using namespace deskmate::tools;
    QCoreApplication app(argc, argv);
    const QString tool = QStringLiteral("Drvremove");
    const ToolOptions options = ParseToolOptions(QCoreApplication::arguments().mid(1),
                                                 qEnvironmentVariable(kInstallRootVariable));
    const QString usage = ToolUsage(
        tool,
        QStringLiteral(
            "Closes a running Vantor_dm's link to the board and removes the board's udev rule."));
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(tool), qPrintable(options.error),
                     qPrintable(usage));
        return 0;
    }
    if (options.help) {
        std::fputs(qPrintable(usage), stdout);
        return 0;
    }
    const auto fail = [&tool](const QString& line) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(tool), qPrintable(line));
    };
    // Folders first (pkg-config takes a moment), so the board is away from the application no
    // longer than the removal itself takes.
    BoardAccessRule rule(options.root, FindSystemTools(), fail);
    switch (ReleaseRunningApplication()) {
        case ReleaseOutcome::Released:
            std::printf("%s: Vantor_dm let go of the board\n", qPrintable(tool));
            break;
        case ReleaseOutcome::StillRunning:
            fail(QStringLiteral("Vantor_dm was asked to let go of the board but is still running"));
            break;
        case ReleaseOutcome::NoApplication:
            break;
    }
    if (rule.Remove()) {
        std::printf("%s: no board access rule is left\n", qPrintable(tool));
        rule.ReloadUdev();
    }
    return 0;
}
