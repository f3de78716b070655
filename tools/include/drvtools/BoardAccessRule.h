#pragma once
// The udev rule that lets the user at the seat open the board, installed into or removed from
// the system's udev rules folder, and udev told about it so a board already plugged in follows
// at once.
//
// Every step reports its own failure as one line through `onFailure` (without the tool's name)
// and the tool goes on; nothing here throws. The outside programs (pkg-config, udevadm) are
// found at fixed paths and run with fixed arguments, each bounded in time.

#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

#include "drvtools/BoundedCommand.h"

namespace deskmate::tools {

inline constexpr const char* kRuleFileName = "70-vantor-deskmate.rules";

// The rule file's exact contents.
const QString& BoardAccessRuleText();

struct SystemTools {
    QString udevadm;    // absolute path; empty when udev is not installed
    QString pkgConfig;  // absolute path; empty when pkg-config is not installed
    CommandBounds bounds;
};

// udevadm and pkg-config where Debian and its relatives put them.
SystemTools FindSystemTools();

using FailureSink = std::function<void(const QString&)>;

class BoardAccessRule {
  public:
    // `root` is the install root ("/" for the running system).
    BoardAccessRule(std::filesystem::path root, SystemTools tools, FailureSink onFailure);

    // The rules folders, as paths on the target system: udev's own (from pkg-config) first
    // when udev names one, then the administrator's /etc/udev/rules.d.
    const std::vector<std::filesystem::path>& RulesFolders() const { return m_folders; }

    // The rule file below the install root, where Install() puts it.
    std::filesystem::path RulePath() const;

    bool Install();

    enum class Removal {
        Removed,       // the rule was there and is gone
        NothingThere,  // no rules folder had it
        Failed,        // a rule is left (the failure was reported)
    };
    // Removes the rule from every rules folder that has it.
    Removal Remove();
    // Reloads udev's rules and re-runs them for a board already plugged in. Only for the
    // running system: with another install root udev is left alone and this returns true.
    bool ReloadUdev();

  private:
    std::filesystem::path BelowRoot(const std::filesystem::path& systemPath) const;
    void Fail(const QString& line) const;

    std::filesystem::path m_root;
    SystemTools m_tools;
    FailureSink m_onFailure;
    std::vector<std::filesystem::path> m_folders;
};

}  // namespace deskmate::tools
