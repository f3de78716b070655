// Drvremove: asks a running Vantor_dm to let go of the board, removes the board's udev rule and
// has udev forget it.

#include "drvtools/ApplicationRelease.h"
#include "drvtools/BoardAccessRule.h"
#include "drvtools/DriverToolMain.h"

int main(int argc, char* argv[]) {
    using namespace deskmate::tools;
    const QString tool = QStringLiteral("Drvremove");
    return RunDriverTool(
        argc, argv, tool,
        QStringLiteral("Closes a running Vantor_dm's link to the board and removes the board's "
                       "udev rule."),
        [&tool](const ToolOptions& options, const FailureSink& fail) {
            // Folders first (pkg-config takes a moment), so the board is away from the
            // application no longer than the removal itself takes.
            BoardAccessRule rule(options.root, FindSystemTools(), fail);
            switch (ReleaseRunningApplication()) {
                case ReleaseOutcome::Released:
                    PrintNote(tool, QStringLiteral("Vantor_dm let go of the board"));
                    break;
                case ReleaseOutcome::StillRunning:
                    fail(QStringLiteral(
                        "Vantor_dm was asked to let go of the board but still runs"));
                    break;
                case ReleaseOutcome::NoApplication:
                    break;
            }
            switch (rule.Remove()) {
                case BoardAccessRule::Removal::Removed:
                    PrintNote(tool, QStringLiteral("removed the board access rule"));
                    rule.ReloadUdev();
                    break;
                case BoardAccessRule::Removal::NothingThere:
                    PrintNote(tool, QStringLiteral("no board access rule was installed"));
                    break;
                case BoardAccessRule::Removal::Failed:
                    break;
            }
        });
}
