// Drvsetup and Drvremove as an installer runs them, below a temporary install root: the rule file
// they write and remove, and a real Vantor_dm (offscreen, against the simulated board) that
// Drvremove makes close its link before the rule goes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "Eventually.h"
#include "FileBytes.h"
#include "TempDir.h"
#include "platform/SingleInstanceChannel.h"
#include "protocol/Codes.h"
#include "sim/BoardModel.h"
#include "sim/BoardSimulator.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using deskmate::testing::Eventually;
using deskmate::testing::ReadBytes;
using deskmate::testing::TempDir;

namespace {

const QString kBin = QStringLiteral(DESKMATE_BINARY_DIR "/bin/");
const fs::path kRuleSource = DESKMATE_SOURCE_DIR "/tools/udev/70-vantor-deskmate.rules";

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class DriverToolPrograms : public ::testing::Test {
  protected:
    DriverToolPrograms() {
        // The application's channel lives in the runtime folder: one of our own, owner-only.
        fs::create_directories(runtime.Path());
        fs::permissions(runtime.Path(), fs::perms::owner_all);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        environment.remove("DESKMATE_INSTALL_ROOT");
    }

    void Start(QProcess& process, const QString& program, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.start(kBin + program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000)) << program.toStdString();
    }

    ToolRun Finish(QProcess& process) {
        ToolRun run;
        if (process.state() != QProcess::NotRunning) {
            EXPECT_TRUE(process.waitForFinished(30000));
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    ToolRun Tool(const QString& program, QStringList arguments = {}) {
        QProcess process;
        Start(process, program, arguments);
        return Finish(process);
    }

    // Every file below the install root, relative to it.
    std::vector<fs::path> FilesBelowRoot() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
            if (!entry.is_directory())
                files.push_back(entry.path().lexically_relative(root.Path()));
        }
        return files;
    }

    QStringList RootOption() const {
        return {"--root", QString::fromStdString(root.Path().string())};
    }

    TempDir root;
    TempDir runtime;
    QProcessEnvironment environment;
};

TEST_F(DriverToolPrograms, SetupWritesExactlyTheRuleAndRemoveWithoutApplicationTakesItAway) {
    const ToolRun setup = Tool("Drvsetup", RootOption());
    EXPECT_EQ(setup.exitCode, 0);
    EXPECT_EQ(setup.err, "");
    const std::vector<fs::path> files = FilesBelowRoot();
    ASSERT_EQ(files, std::vector<fs::path>{"etc/udev/rules.d/70-vantor-deskmate.rules"});
    EXPECT_EQ(ReadBytes(root.Path() / files[0]), ReadBytes(kRuleSource));

    // No application runs: straight to the removal, chosen this time through the environment.
    environment.insert("DESKMATE_INSTALL_ROOT", QString::fromStdString(root.Path().string()));
    const ToolRun remove = Tool("Drvremove");
    EXPECT_EQ(remove.exitCode, 0);
    EXPECT_EQ(remove.err, "");
    EXPECT_EQ(remove.out.find("let go"), std::string::npos);
    EXPECT_FALSE(fs::exists(root.Path() / files[0]));
}

TEST_F(DriverToolPrograms, RemoveLeavesThePackagesRuleAndNeitherToolFollowsALinkedFolder) {
    const fs::path packaged = root / "lib/udev/rules.d/70-vantor-deskmate.rules";
    fs::create_directories(packaged.parent_path());
    deskmate::testing::WriteBytes(packaged, ReadBytes(kRuleSource));
    ASSERT_EQ(Tool("Drvsetup", RootOption()).exitCode, 0);
    const ToolRun remove = Tool("Drvremove", RootOption());
    EXPECT_EQ(remove.err, "");
    EXPECT_NE(remove.out.find("Drvremove: removed the board access rule"), std::string::npos)
        << remove.out;
    EXPECT_EQ(FilesBelowRoot(), std::vector<fs::path>{"lib/udev/rules.d/70-vantor-deskmate.rules"});
    EXPECT_EQ(ReadBytes(packaged), ReadBytes(kRuleSource));

    // The staged tree's etc points elsewhere: refused with one line each, the target untouched.
    TempDir victim;
    deskmate::testing::WriteBytes(victim / "70-vantor-deskmate.rules", "the victim's");
    fs::create_directories(root / "stage");
    fs::create_directory_symlink(victim.Path(), root / "stage/etc");
    const QStringList stage = {"--root", QString::fromStdString((root / "stage").string())};
    const std::string line = (root / "stage/etc").string() + " is a symbolic link";
    for (const char* tool : {"Drvsetup", "Drvremove"}) {
        SCOPED_TRACE(tool);
        const ToolRun run = Tool(tool, stage);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.err.find(std::string(tool) + ": refusing"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadBytes(victim / "70-vantor-deskmate.rules"), "the victim's");
    EXPECT_EQ(std::distance(fs::directory_iterator(victim.Path()), fs::directory_iterator()), 1);
}

TEST_F(DriverToolPrograms, UsageMistakeChangesNothingAndStillEndsWithZero) {
    const ToolRun run = Tool("Drvsetup", {"-inf", "windrvr6.inf", "install"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("Drvsetup: unknown argument '-inf'"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(root.Path()));
}

TEST_F(DriverToolPrograms, RemoveMakesTheRunningApplicationCloseItsLinkBeforeTheRuleGoes) {
    deskmate::sim::BoardSimulator board(*deskmate::sim::BoardModel::ForName("R-30T"));
    const std::string socket = (runtime / "board.sock").string();
    ASSERT_TRUE(board.Start(socket));
    ASSERT_EQ(Tool("Drvsetup", RootOption()).exitCode, 0);
    const std::vector<fs::path> files = FilesBelowRoot();
    ASSERT_EQ(files.size(), 1u);
    const fs::path rule = root.Path() / files[0];

    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TOVEL_SIMULATOR", QString::fromStdString(socket));
    QProcess application;
    Start(application, "Vantor_dm", {});
    ASSERT_TRUE(board.WaitForHost(10s));
    // Identified: the application holds the board and has asked it for its model name.
    ASSERT_TRUE(board.WaitForPacket(deskmate::sim::Direction::HostToBoard,
                                    deskmate::protocol::Code::DeviceInfo, 10s, 0));

    QProcess remove;
    Start(remove, "Drvremove", RootOption());
    // Watch both while Drvremove works: the rule must never be gone while the link is open.
    // Watch both while Drvremove works, and once more after it ended: the rule must never be
    // gone while the link is still open.
    bool ruleWentFirst = false;
    bool ended = false;
    while (!ended) {
        ended = remove.waitForFinished(1);
        const bool ruleThere = fs::exists(rule);
        if (!ruleThere && board.HostConnected()) ruleWentFirst = true;
    }
    const ToolRun run = Finish(remove);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Drvremove: Vantor_dm let go of the board"), std::string::npos)
        << run.out;
    EXPECT_FALSE(ruleWentFirst);
    EXPECT_FALSE(board.HostConnected());
    EXPECT_FALSE(fs::exists(rule));
    // The application ends once it has let go.
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitCode(), 0);
}

TEST_F(DriverToolPrograms, RemoveKeepsTheRuleUntilTheApplicationHasLetGo) {
    ASSERT_EQ(Tool("Drvsetup", RootOption()).exitCode, 0);
    const std::vector<fs::path> files = FilesBelowRoot();
    ASSERT_EQ(files.size(), 1u);
    const fs::path rule = root.Path() / files[0];

    // A stand-in for an application that takes a while to let go (closing a link in the middle
    // of a transfer does): it holds the application's channel in this process and closes it
    // 200 ms after the request, looking at the rule just before.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path().string()));
    int argc = 1;
    char name[] = "tools_integration_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    using deskmate::platform::SingleInstanceChannel;
    auto channel =
        std::make_unique<SingleInstanceChannel>(QStringLiteral("VANTOR DESKMATE Program"));
    ASSERT_EQ(channel->ClaimOrNotify(1064), SingleInstanceChannel::Claim::First);
    std::uint32_t request = 0;
    bool ruleThereWhenLettingGo = false;
    QObject::connect(channel.get(), &SingleInstanceChannel::MessageReceived,
                     [&](std::uint32_t message) {
                         request = message;
                         QTimer::singleShot(200, [&] {
                             ruleThereWhenLettingGo = fs::exists(rule);
                             channel.reset();
                         });
                     });

    QProcess remove;
    Start(remove, "Drvremove", RootOption());
    // The stand-in's channel and timer run on this thread's events while Drvremove works.
    ASSERT_TRUE(Eventually([&] { return remove.state() == QProcess::NotRunning; }));
    const ToolRun run = Finish(remove);
    EXPECT_EQ(request, 1074u);
    EXPECT_TRUE(ruleThereWhenLettingGo);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Vantor_dm let go of the board"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(rule));
}

}  // namespace
