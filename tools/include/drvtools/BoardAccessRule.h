#pragma once
// The udev rule that lets the user at the seat open the board, installed into or removed from
// the administrator's udev rules folder (/etc/udev/rules.d), and udev told about it so a board
// already plugged in follows at once.
//
// The package installs the same file name into udev's own rules folder; udev lets a file in
// /etc override one of that name there, so the tools never touch the package's file (its
// package manager owns it) and removing theirs brings the package's back into force.
//
// Run as root on a root someone else may have prepared, the tools follow no symbolic link on
// the way to the rules folder, the install root's own path included: a link there is refused
// and nothing is written or removed.
//
// Every step reports its own failure as one line through `onFailure` (without the tool's name)
// and the tool goes on; nothing here throws. udevadm is found at fixed paths and run with fixed
// arguments, each bounded in time.

#include <QString>
#include <filesystem>
#include <functional>

#include "drvtools/BoundedCommand.h"

namespace deskmate::tools {

inline constexpr const char* kRuleFileName = "70-vantor-deskmate.rules";

// The rule file's exact contents.
const QString& BoardAccessRuleText();

struct SystemTools {
    QString udevadm;  // absolute path; empty when udev is not installed
    CommandBounds bounds;
};

// udevadm where Debian and its relatives put it.
SystemTools FindSystemTools();

using FailureSink = std::function<void(const QString&)>;

class BoardAccessRule {
  public:
    // `root` is the install root ("/" for the running system).
    BoardAccessRule(std::filesystem::path root, SystemTools tools, FailureSink onFailure);

    // The rule file below the install root, where Install() puts it.
    std::filesystem::path RulePath() const;

    bool Install();

    enum class Removal {
        Removed,       // the rule was there and is gone
        NothingThere,  // the administrator's folder did not have it
        Failed,        // the rule is left (the failure was reported)
    };
    // Removes the administrator's copy of the rule; the package's stays.
    Removal Remove();
    // Reloads udev's rules and re-runs them for a board already plugged in. Only for the
    // running system: with another install root udev is left alone and this returns true.
    bool ReloadUdev();

  private:
    void Fail(const QString& line) const;

    std::filesystem::path m_root;
    SystemTools m_tools;
    FailureSink m_onFailure;
};

}  // namespace deskmate::tools
