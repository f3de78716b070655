/*
 * Installs or removes the udev rule file through a ConfinedFolder opened on the rules folder below
 * the install root. ReloadUdev then runs udevadm twice for the running system. FindSystemTools
 * supplies udevadm's path and the command bounds. Every failing step hands one line to the failure
 * sink and returns false or Removal::Failed instead of throwing, so a caller can go on. Install or
 * Remove is expected before ReloadUdev, which has nothing new to apply otherwise.
 */
#include "drvtools/BoardAccessRule.h"

#include <QFile>
#include <QFileInfo>

#include "BoardAccessRuleText.h"
#include "platform/ConfinedFolder.h"

namespace deskmate::tools {

namespace fs = std::filesystem;

namespace {

// Where udev keeps the rules of the administrator; read by every udev version, and a file here
// overrides the package's file of the same name in udev's own folder.
const fs::path kAdminRulesFolder = "etc/udev/rules.d";

// Returns the first candidate that QFileInfo calls executable, trying them in the given order, or
// an empty string when none is.
QString FirstExisting(std::initializer_list<const char*> candidates) {
    for (const char* path : candidates) {
        if (QFileInfo(QString::fromLatin1(path)).isExecutable()) return QString::fromLatin1(path);
    }
    return {};
}

// decodeName turns the path's native file name bytes into a QString for messages.
QString Show(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// Builds one failure line, or an empty one on success. For example: "udevadm control --reload
// failed (exit code 1): <first output line>". The exit code is left out while negative, as in
// CommandResult's default -1.
QString DescribeFailure(const BoundedCommand& command, const CommandResult& result,
                        const CommandBounds& bounds) {
    QString line;
    switch (result.outcome) {
        case CommandOutcome::Succeeded:
            return {};
        case CommandOutcome::NotStarted:
            line = QStringLiteral("could not run %1").arg(command.Describe());
            break;
        case CommandOutcome::TimedOut:
            line = QStringLiteral("%1 did not end within %2 ms and was stopped")
                       .arg(command.Describe())
                       .arg(bounds.finish.count());
            break;
        case CommandOutcome::Failed:
            line = QStringLiteral("%1 failed").arg(command.Describe());
            if (result.exitCode >= 0)
                line += QStringLiteral(" (exit code %1)").arg(result.exitCode);
            break;
    }
    if (!result.firstOutputLine.isEmpty()) line += QStringLiteral(": ") + result.firstOutputLine;
    return line;
}

}  // namespace

// A function-local static, built from the embedded text on first call and shared afterwards.
const QString& BoardAccessRuleText() {
    static const QString text = QString::fromUtf8(kBoardAccessRuleText);
    return text;
}

// Bounds stay at CommandBounds' defaults: 1000 ms to start and 60000 ms to finish.
SystemTools FindSystemTools() {
    SystemTools tools;
    tools.udevadm = FirstExisting({"/usr/bin/udevadm", "/bin/udevadm", "/sbin/udevadm"});
    return tools;
}

BoardAccessRule::BoardAccessRule(fs::path root, SystemTools tools, FailureSink onFailure)
    : m_root(std::move(root)), m_tools(std::move(tools)), m_onFailure(std::move(onFailure)) {}

// kAdminRulesFolder is relative, so it lands below any root: "/" gives
// /etc/udev/rules.d/70-vantor-deskmate.rules, and "/stage" gives /stage/etc/udev/rules.d/….
fs::path BoardAccessRule::RulePath() const {
    return m_root / kAdminRulesFolder / kRuleFileName;
}

// An empty sink is allowed, in which case failures go unreported.
void BoardAccessRule::Fail(const QString& line) const {
    if (m_onFailure) m_onFailure(line);
}

// Install opens the folder with true and Remove with false; only Install's failure text speaks of
// creating it.
bool BoardAccessRule::Install() {
    const fs::path folderPath = m_root / kAdminRulesFolder;
    const platform::ConfinedFolder folder = platform::ConfinedFolder::Open(folderPath, true);
    if (!folder.IsOpen()) {
        // A non-empty LinkFound separates a refused symbolic link from an ordinary open failure,
        // so each gets its own message.
        if (!folder.LinkFound().empty()) {
            Fail(QStringLiteral("refusing to write below %1: %2")
                     .arg(Show(m_root), QString::fromStdString(folder.Error())));
        } else {
            Fail(QStringLiteral("cannot create the rules folder %1 (run as root): %2")
                     .arg(Show(folderPath), QString::fromStdString(folder.Error())));
        }
        return false;
    }
    // Written whole or not at all: udev may read the folder at any moment.
    const QByteArray bytes = BoardAccessRuleText().toUtf8();
    const std::string error = folder.WriteFile(
        kRuleFileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        0644);
    // WriteFile reports success as an empty error string.
    if (!error.empty()) {
        Fail(QStringLiteral("cannot write %1 (run as root)").arg(QString::fromStdString(error)));
        return false;
    }
    return true;
}

BoardAccessRule::Removal BoardAccessRule::Remove() {
    const fs::path folderPath = m_root / kAdminRulesFolder;
    const platform::ConfinedFolder folder = platform::ConfinedFolder::Open(folderPath, false);
    if (!folder.IsOpen()) {
        // A missing rules folder means there is nothing to remove, which is not a failure.
        if (folder.Missing()) return Removal::NothingThere;
        if (!folder.LinkFound().empty()) {
            Fail(QStringLiteral("refusing to remove anything below %1: %2")
                     .arg(Show(m_root), QString::fromStdString(folder.Error())));
        } else {
            Fail(QStringLiteral("cannot open the rules folder %1: %2")
                     .arg(Show(folderPath), QString::fromStdString(folder.Error())));
        }
        return Removal::Failed;
    }
    std::string error;
    // `error` is read only on the Failed path that falls through the switch.
    switch (folder.RemoveFile(kRuleFileName, error)) {
        case platform::ConfinedFolder::Removal::Removed:
            return Removal::Removed;
        case platform::ConfinedFolder::Removal::NothingThere:
            return Removal::NothingThere;
        case platform::ConfinedFolder::Removal::Failed:
            break;
    }
    Fail(QStringLiteral("cannot remove %1 (run as root)").arg(QString::fromStdString(error)));
    return Removal::Failed;
}

bool BoardAccessRule::ReloadUdev() {
    // For any root other than "/", udev is left alone and success is reported.
    if (m_root != fs::path("/")) return true;
    // An empty path is what FindSystemTools returns when none of its candidates is executable.
    if (m_tools.udevadm.isEmpty()) {
        Fail(QStringLiteral("udev is not installed (no udevadm): it was not told of the change"));
        return false;
    }
    const BoundedCommand reload(
        m_tools.udevadm, {QStringLiteral("control"), QStringLiteral("--reload")}, m_tools.bounds);
    // Re-running the rules for the board alone: a board plugged in before the rule changed gets
    // (or loses) its access without being plugged in again.
    const BoundedCommand trigger(
        m_tools.udevadm,
        {QStringLiteral("trigger"), QStringLiteral("--action=change"),
         QStringLiteral("--subsystem-match=usb"), QStringLiteral("--attr-match=idVendor=1335"),
         QStringLiteral("--attr-match=idProduct=1006")},
        m_tools.bounds);
    // Triggering with the old rules still loaded would do nothing useful; one line is enough.
    for (const BoundedCommand* command : {&reload, &trigger}) {
        // Runs reload, then trigger. The first failure stops the loop, so trigger never runs after
        // a failed reload.
        const CommandResult result = command->Run();
        if (result.outcome != CommandOutcome::Succeeded) {
            Fail(DescribeFailure(*command, result, m_tools.bounds));
            return false;
        }
    }
    return true;
}

}  // namespace deskmate::tools
