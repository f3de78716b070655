// Drvsetup: gives the user at the seat access to the board by installing its udev rule, then
// has udev apply it to a board already plugged in.

#include "drvtools/BoardAccessRule.h"
#include "drvtools/DriverToolMain.h"

int main(int argc, char* argv[]) {
    using namespace deskmate::tools;
    const QString tool = QStringLiteral("Drvsetup");
    return RunDriverTool(
        argc, argv, tool,
        QStringLiteral("Installs the udev rule that lets the user at the seat open the board."),
        [&tool](const ToolOptions& options, const FailureSink& fail) {
            BoardAccessRule rule(options.root, FindSystemTools(), fail);
            if (!rule.Install()) return;
            PrintNote(tool, QStringLiteral("installed %1")
                                .arg(QString::fromStdString(rule.RulePath().string())));
            rule.ReloadUdev();
        });
}
