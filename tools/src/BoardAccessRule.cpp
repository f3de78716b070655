#include "drvtools/BoardAccessRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "BoardAccessRuleText.h"

namespace deskmate::tools {

namespace fs = std::filesystem;

namespace {

// Where udev keeps the rules of the administrator; read by every udev version.
const fs::path kAdminRulesFolder = "/etc/udev/rules.d";

QString FirstExisting(std::initializer_list<const char*> candidates) {
    for (const char* path : candidates) {
        if (QFileInfo(QString::fromLatin1(path)).isExecutable()) return QString::fromLatin1(path);
    }
    return {};
}

QString Show(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// udev's own rules folder as udev.pc names it, empty when it cannot tell.
fs::path UdevRulesFolder(const SystemTools& tools) {
    if (tools.pkgConfig.isEmpty()) return {};
    const CommandResult result =
        BoundedCommand(tools.pkgConfig,
                       {QStringLiteral("--variable=udevdir"), QStringLiteral("udev")}, tools.bounds)
            .Run();
    if (result.outcome != CommandOutcome::Succeeded) return {};
    const fs::path udevdir(QFile::encodeName(result.firstOutputLine).toStdString());
    if (!udevdir.is_absolute()) return {};
    return udevdir.lexically_normal() / "rules.d";
}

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

const QString& BoardAccessRuleText() {
    static const QString text = QString::fromUtf8(kBoardAccessRuleText);
    return text;
}

SystemTools FindSystemTools() {
    SystemTools tools;
    tools.udevadm = FirstExisting({"/usr/bin/udevadm", "/bin/udevadm", "/sbin/udevadm"});
    tools.pkgConfig = FirstExisting({"/usr/bin/pkg-config", "/usr/bin/pkgconf"});
    return tools;
}

BoardAccessRule::BoardAccessRule(fs::path root, SystemTools tools, FailureSink onFailure)
    : m_root(std::move(root)), m_tools(std::move(tools)), m_onFailure(std::move(onFailure)) {
    const fs::path udevFolder = UdevRulesFolder(m_tools);
    if (!udevFolder.empty() && udevFolder != kAdminRulesFolder) m_folders.push_back(udevFolder);
    m_folders.push_back(kAdminRulesFolder);
}

fs::path BoardAccessRule::BelowRoot(const fs::path& systemPath) const {
    return m_root / systemPath.relative_path();
}

fs::path BoardAccessRule::RulePath() const {
    return BelowRoot(m_folders.front()) / kRuleFileName;
}

void BoardAccessRule::Fail(const QString& line) const {
    if (m_onFailure) m_onFailure(line);
}

bool BoardAccessRule::Install() {
    const QString path = Show(RulePath());
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        Fail(QStringLiteral("cannot create the rules folder %1 (run as root)").arg(folder));
        return false;
    }
    // Written whole or not at all: udev may read the folder at any moment.
    QSaveFile file(path);
    const QByteArray bytes = BoardAccessRuleText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther) ||
        !file.commit()) {
        QString hint;
        if (file.error() == QFileDevice::OpenError || file.error() == QFileDevice::PermissionsError)
            hint = QStringLiteral(" (run as root)");
        Fail(QStringLiteral("cannot write %1: %2%3").arg(path, file.errorString(), hint));
        return false;
    }
    return true;
}

BoardAccessRule::Removal BoardAccessRule::Remove() {
    Removal result = Removal::NothingThere;
    for (const fs::path& folder : m_folders) {
        const QString path = Show(BelowRoot(folder) / kRuleFileName);
        QFile file(path);
        if (!file.exists()) continue;
        if (!file.remove()) {
            Fail(
                QStringLiteral("cannot remove %1: %2 (run as root)").arg(path, file.errorString()));
            result = Removal::Failed;
        } else if (result == Removal::NothingThere) {
            result = Removal::Removed;
        }
    }
    return result;
}

bool BoardAccessRule::ReloadUdev() {
    if (m_root != fs::path("/")) return true;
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
        const CommandResult result = command->Run();
        if (result.outcome != CommandOutcome::Succeeded) {
            Fail(DescribeFailure(*command, result, m_tools.bounds));
            return false;
        }
    }
    return true;
}

}  // namespace deskmate::tools
