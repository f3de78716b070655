// Drvsetup: gives the user at the seat access to the board by installing its udev rule, then
// has udev apply it to a board already plugged in. Ends with exit code 0 whatever happened; each
// step that failed says so in one line on standard error.

#include <QCoreApplication>
#include <cstdio>

#include "drvtools/BoardAccessRule.h"
#include "drvtools/ToolOptions.h"

int main(int argc, char* argv[]) {
    using namespace deskmate::tools;
    QCoreApplication app(argc, argv);
    const QString tool = QStringLiteral("Drvsetup");
    const ToolOptions options = ParseToolOptions(QCoreApplication::arguments().mid(1),
                                                 qEnvironmentVariable(kInstallRootVariable));
    const QString usage = ToolUsage(
        tool,
        QStringLiteral("Installs the udev rule that lets the user at the seat open the board."));
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(tool), qPrintable(options.error),
                     qPrintable(usage));
        return 0;
    }
    if (options.help) {
        std::fputs(qPrintable(usage), stdout);
        return 0;
    }
    BoardAccessRule rule(options.root, FindSystemTools(), [&tool](const QString& line) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(tool), qPrintable(line));
    });
    if (rule.Install()) {
        std::printf("%s: installed %s\n", qPrintable(tool), rule.RulePath().c_str());
        rule.ReloadUdev();
    }
    return 0;
}
