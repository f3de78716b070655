// The board's udev rule below a temporary install root, and the udev commands run with fake
// udevadm and pkg-config programs: what is written, what is removed, what is run, and that a
// command that fails or never ends costs one line and a bounded time.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "FileBytes.h"
#include "TempDir.h"
#include "drvtools/BoardAccessRule.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using deskmate::testing::ReadBytes;
using deskmate::testing::TempDir;
using deskmate::testing::WriteBytes;
using namespace deskmate::tools;

namespace {

// The rule file as kept in the source tree; every installed copy is compared with it byte for
// byte.
const fs::path kRuleSource = DESKMATE_SOURCE_DIR "/tools/udev/70-vantor-deskmate.rules";

// Converts a path to the QString form that the SystemTools program fields take.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A shell script standing in for an outside program.
fs::path FakeProgram(const TempDir& dir, const std::string& name, const std::string& body) {
    // The script runs through /bin/sh; owner_all gives the owner execute permission, which lets it
    // be started as a program.
    const fs::path path = dir / name;
    WriteBytes(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Lists every non-directory entry below root, relative to root and sorted, so that comparisons do
// not depend on the order in which directories are walked.
std::vector<fs::path> FilesBelow(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Each test gets a fresh folder for its fake programs and a fresh install root; failures gathers
// every line that a BoardAccessRule reports.
class BoardAccessRuleTest : public ::testing::Test {
  protected:
    // Builds a rule over the given root whose failure callback appends to failures, so a test can
    // count the lines and read them.
    BoardAccessRule Rule(const fs::path& root, SystemTools tools = {}) {
        return BoardAccessRule(root, std::move(tools), [this](const QString& line) {
            failures.push_back(line.toStdString());
        });
    }

    TempDir programs;
    TempDir root;
    std::vector<std::string> failures;
};

TEST_F(BoardAccessRuleTest, InstallWritesExactlyTheRuleFileAndRemoveTakesItAway) {
    BoardAccessRule rule = Rule(root.Path());
    ASSERT_TRUE(rule.Install());
    EXPECT_EQ(FilesBelow(root.Path()),
              std::vector<fs::path>{"etc/udev/rules.d/70-vantor-deskmate.rules"});
    const fs::path written = root / "etc/udev/rules.d/70-vantor-deskmate.rules";
    EXPECT_EQ(ReadBytes(written), ReadBytes(kRuleSource));
    // Masking with perms::all leaves only the permission bits, which must be read-write for the
    // owner and read-only for everyone else.
    EXPECT_EQ(fs::status(written).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    // Installing twice leaves the same single file.
    ASSERT_TRUE(rule.Install());
    // A second Install writes over the same path, so the file count stays at one.
    EXPECT_EQ(FilesBelow(root.Path()).size(), 1u);

    // Remove tells apart a file it deleted, nothing to delete, and a failure; only the failure
    // reports a line.
    ASSERT_EQ(rule.Remove(), BoardAccessRule::Removal::Removed);
    EXPECT_TRUE(FilesBelow(root.Path()).empty());
    // Nothing left to remove is no failure.
    EXPECT_EQ(rule.Remove(), BoardAccessRule::Removal::NothingThere);
    EXPECT_TRUE(failures.empty());
}

TEST_F(BoardAccessRuleTest, RuleGivesTheSeatAccessToTheBoardBeforeLogindAppliesIt) {
    const std::string text = ReadBytes(kRuleSource);
    EXPECT_NE(text.find("ATTR{idVendor}==\"1335\""), std::string::npos);
    EXPECT_NE(text.find("ATTR{idProduct}==\"1006\""), std::string::npos);
    EXPECT_NE(text.find("TAG+=\"uaccess\""), std::string::npos);
    // logind turns the tag into an access list in 73-seat-late.rules.
    EXPECT_LT(std::string(kRuleFileName), std::string("73-seat-late.rules"));
    // The text that the program carries must equal the file in the source tree, so neither can
    // change without the other.
    EXPECT_EQ(BoardAccessRuleText().toStdString(), text);
}

TEST_F(BoardAccessRuleTest, ThePackagesRuleInUdevsOwnFolderStaysThePackages) {
    // What the package installed: udev's rules folder, same name; the package manager owns it.
    for (const char* folder : {"lib/udev/rules.d", "usr/lib/udev/rules.d"}) {
        fs::create_directories(root / folder);
        WriteBytes(root / folder / kRuleFileName, "the package's");
    }
    BoardAccessRule rule = Rule(root.Path());
    ASSERT_TRUE(rule.Install());
    // The rule path is always under etc, even when a file of the same name already exists in
    // udev's own folders.
    EXPECT_EQ(rule.RulePath(), root / "etc/udev/rules.d" / kRuleFileName);
    ASSERT_EQ(rule.Remove(), BoardAccessRule::Removal::Removed);
    EXPECT_EQ(FilesBelow(root.Path()),
              (std::vector<fs::path>{"lib/udev/rules.d/70-vantor-deskmate.rules",
                                     "usr/lib/udev/rules.d/70-vantor-deskmate.rules"}));
    EXPECT_EQ(ReadBytes(root / "lib/udev/rules.d" / kRuleFileName), "the package's");
    EXPECT_EQ(ReadBytes(root / "usr/lib/udev/rules.d" / kRuleFileName), "the package's");
    // The package's copies do not count as something to remove.
    EXPECT_EQ(rule.Remove(), BoardAccessRule::Removal::NothingThere);
    EXPECT_TRUE(failures.empty());
}

// Each case turns a different folder on the way to the rule path into a link to victim, so that
// following it would write into or delete from victim.
TEST_F(BoardAccessRuleTest, SymbolicLinksOnTheWayAreRefusedAndTheirTargetsUntouched) {
    // Whoever prepared the root points a folder of it at a file of the system; root runs the tool.
    TempDir victim;
    WriteBytes(victim / kRuleFileName, "the victim's");
    const struct {
        const char* name;
        fs::path link;    // made a link to the victim folder
        fs::path target;  // what the tool is given as root
    } cases[] = {
        {"the root itself", root / "linked-root", root / "linked-root"},
        {"a folder above the root", root / "up", root / "up/stage"},
        {"etc below the root", root / "stage/etc", root / "stage"},
        {"the rules folder", root / "stage/etc/udev/rules.d", root / "stage"},
    };
    // These folders exist so that every link leads to a real path below victim, for example
    // up/stage to victim/stage, and stage/etc/udev/rules.d to victim/udev/rules.d.
    fs::create_directories(victim / "stage");
    fs::create_directories(victim / "udev/rules.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself and not what it points to, so the previous case is
        // cleared without touching victim.
        fs::remove_all(root / "stage");
        fs::remove_all(root / "linked-root");
        fs::remove_all(root / "up");
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(victim.Path(), c.link);
        const auto before = FilesBelow(victim.Path());

        failures.clear();
        // Install and Remove run on separate rule objects, and each reports exactly one line,
        // which gives the two expected below.
        EXPECT_FALSE(Rule(c.target).Install());
        EXPECT_EQ(Rule(c.target).Remove(), BoardAccessRule::Removal::Failed);
        ASSERT_EQ(failures.size(), 2u);
        for (const std::string& line : failures) {
            EXPECT_NE(line.find(c.link.string() + " is a symbolic link"), std::string::npos)
                << line;
            // Every line must begin with the word refusing, followed somewhere by the link's path.
            EXPECT_EQ(line.find("refusing"), 0u) << line;
        }
        // Neither the file list nor the contents below victim may change, whichever call refused.
        EXPECT_EQ(FilesBelow(victim.Path()), before);
        EXPECT_EQ(ReadBytes(victim / kRuleFileName), "the victim's");
    }
}

TEST_F(BoardAccessRuleTest, TheRuleFileBeingALinkIsReplacedOrRemovedNeverItsTarget) {
    TempDir victim;
    WriteBytes(victim / "passwd", "the victim's");
    fs::create_directories(root / "etc/udev/rules.d");
    const fs::path rulePath = root / "etc/udev/rules.d" / kRuleFileName;
    // The rule path itself is a link to a file outside the root.
    fs::create_symlink(victim / "passwd", rulePath);
    ASSERT_TRUE(Rule(root.Path()).Install());
    // Install replaces the link with a regular file instead of writing through it.
    EXPECT_FALSE(fs::is_symlink(rulePath));
    EXPECT_EQ(ReadBytes(rulePath), ReadBytes(kRuleSource));

    fs::remove(rulePath);
    fs::create_symlink(victim / "passwd", rulePath);
    EXPECT_EQ(Rule(root.Path()).Remove(), BoardAccessRule::Removal::Removed);
    // symlink_status does not follow the link, so a link that was left behind, even one pointing
    // nowhere, would still be seen.
    EXPECT_FALSE(fs::exists(fs::symlink_status(rulePath)));
    EXPECT_EQ(ReadBytes(victim / "passwd"), "the victim's");
    EXPECT_TRUE(failures.empty());
}

TEST_F(BoardAccessRuleTest, WhatCannotBeWrittenOrRemovedIsOneLine) {
    // A regular file named etc stops the rules folder from being created.
    WriteBytes(root / "etc", "a file where the folder should be");
    EXPECT_FALSE(Rule(root.Path()).Install());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("cannot create the rules folder"), std::string::npos) << failures[0];

    // Something that is no file where the rule should be (root may remove any file).
    TempDir other;
    // A non-empty directory at the rule path cannot be removed the way a file is, whoever runs the
    // test.
    fs::create_directories(other / "etc/udev/rules.d/70-vantor-deskmate.rules/inside");
    failures.clear();
    EXPECT_EQ(Rule(other.Path()).Remove(), BoardAccessRule::Removal::Failed);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("cannot remove"), std::string::npos) << failures[0];
}

TEST_F(BoardAccessRuleTest, UdevIsLeftAloneBelowAnotherRoot) {
    SystemTools tools;
    // The fake udevadm touches a file next to itself, so any run would leave udevadm.ran behind.
    tools.udevadm = Q(FakeProgram(programs, "udevadm", "touch \"$0.ran\""));
    // With a root other than "/", ReloadUdev succeeds without running udevadm.
    EXPECT_TRUE(Rule(root.Path(), tools).ReloadUdev());
    EXPECT_FALSE(fs::exists(programs / "udevadm.ran"));
    EXPECT_TRUE(failures.empty());
}

TEST_F(BoardAccessRuleTest, ReloadThenTriggerForTheBoardOnly) {
    SystemTools tools;
    // Each run appends its arguments as one line to udevadm.log, so the log records both the calls
    // and their order.
    tools.udevadm = Q(FakeProgram(programs, "udevadm", "echo \"$@\" >> \"$0.log\""));
    EXPECT_TRUE(Rule("/", tools).ReloadUdev());
    EXPECT_EQ(ReadBytes(programs / "udevadm.log"),
              "control --reload\n"
              "trigger --action=change --subsystem-match=usb --attr-match=idVendor=1335 "
              "--attr-match=idProduct=1006\n");
    EXPECT_TRUE(failures.empty());
}

TEST_F(BoardAccessRuleTest, AFailingOrEndlessUdevCostsOneLineAndABoundedTime) {
    const struct {
        const char* name;
        const char* body;  // empty: no udevadm at all
        const char* line;
    } cases[] = {
        {"no udev", nullptr, "udev is not installed (no udevadm)"},
        {"reload refused",
         "echo 'Failed to send reload request: No such file or directory' >&2; exit 1",
         "udevadm control --reload failed (exit code 1): Failed to send reload request: No such "
         "file or directory"},
        {"reload never ends", "exec sleep 60",
         "udevadm control --reload did not end within 300 ms"},
        {"trigger never ends", "[ \"$1\" = control ] || exec sleep 60",
         "udevadm trigger --action=change"},
        {"killed by a signal", "kill -9 $$", "udevadm control --reload failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        SystemTools tools;
        // With no body, tools.udevadm keeps its default.
        if (c.body != nullptr) tools.udevadm = Q(FakeProgram(programs, "udevadm", c.body));
        // Each command is given 300 ms to finish; the sleeping cases would otherwise take 60 s.
        tools.bounds.finish = 300ms;
        QElapsedTimer clock;
        clock.start();
        // The trigger case exits 0 for control and sleeps only on trigger; kill -9 $$ ends the
        // script's own shell by a signal.
        EXPECT_FALSE(Rule("/", tools).ReloadUdev());
        // Staying under 5000 ms shows that a command which never ends is stopped at the bound.
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.line), std::string::npos) << failures[0];
    }
}

}  // namespace
