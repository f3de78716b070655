#pragma once
// The command line both driver tools share. They take one option: the install root, for
// installs staged below a folder (and for running them without root); the environment variable
// DESKMATE_INSTALL_ROOT gives the same, the option wins.

#include <QString>
#include <QStringList>
#include <filesystem>

namespace deskmate::tools {

inline constexpr const char* kInstallRootVariable = "DESKMATE_INSTALL_ROOT";

struct ToolOptions {
    std::filesystem::path root = "/";  // absolute
    bool help = false;
    QString error;  // a usage mistake; nothing is to be done then
};

// `arguments` without the program name; `rootFromEnvironment` is the variable's value or empty.
ToolOptions ParseToolOptions(const QStringList& arguments, const QString& rootFromEnvironment);

// The help text of a tool named `tool` doing `what`.
QString ToolUsage(const QString& tool, const QString& what);

}  // namespace deskmate::tools
