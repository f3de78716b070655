/*
 * Checks the program's start-up decisions as functions fed a fake environment, then runs the built
 * program from a shell to see them end to end. Table turns a map into the lookup those functions
 * take, so each case sets exactly the variables it names. Program strips every display variable
 * first, so the program tests see no display and must end with fixed statuses.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>

#include "main/StartupChoices.h"

namespace deskmate::main {
namespace {

// The map is moved into the lambda, so the returned pointers stay valid as long as the lookup
// does. A name not in the map reads as unset (nullptr), which is different from a name set to an
// empty string.
EnvironmentLookup Table(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        const auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
}

TEST(QtPlatformChoice, XWaylandOnAWaylandSessionUnlessTheUserChose) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> platform;
    } cases[] = {
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, "xcb"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xcb"},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, {}},
        {{{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, {}},
        {{{"DISPLAY", ":0"}}, {}},
        // No XWayland to run on: Qt's own choice.
        {{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}}, "xcb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseQtPlatform(Table(c.environment)), c.platform)
            << testing::PrintToString(c.environment);
    }
}

TEST(DisplayCheck, AnyOfTheThreeWays) {
    EXPECT_FALSE(HasDisplay(Table({})));
    // An empty DISPLAY counts as no display.
    EXPECT_FALSE(HasDisplay(Table({{"DISPLAY", ""}})));
    EXPECT_TRUE(HasDisplay(Table({{"DISPLAY", ":0"}})));
    EXPECT_TRUE(HasDisplay(Table({{"WAYLAND_DISPLAY", "wayland-0"}})));
    EXPECT_TRUE(HasDisplay(Table({{"QT_QPA_PLATFORM", "offscreen"}})));
}

TEST(CommandLine, QtsOwnOptionsPassAndUnknownOnesAreRefused) {
    using Action = CommandLineRequest::Action;
    EXPECT_EQ(ParseCommandLine({}, "1.0.0.0").action, Action::Run);
    EXPECT_EQ(ParseCommandLine({"-platform", "xcb", "-style=Fusion"}, "1").action, Action::Run);
    EXPECT_EQ(ParseCommandLine({"-h"}, "1").action, Action::Help);
    // -platform takes the next word as its value, so xcb is not read as an unknown option, and
    // --version still gives the version line.
    EXPECT_EQ(ParseCommandLine({"-platform", "xcb", "--version"}, "1.2").text, "Vantor_dm 1.2\n");
    const CommandLineRequest unknown = ParseCommandLine({"--frobnicate"}, "1");
    EXPECT_EQ(unknown.action, Action::Error);
    EXPECT_NE(unknown.text.find("'--frobnicate'"), std::string::npos);
}

// The program from a shell: its output and exit status, with the environment cleared of any
// display.
struct ProgramRun {
    int status = -1;
    std::string out;
};

ProgramRun Program(const std::string& arguments) {
    // Unsetting the variables the display check reads keeps the run from depending on the desktop
    // the tests start from; 2>&1 puts error output into out as well.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                std::string(VANTOR_DM_PATH) + " " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    const int status = ::pclose(pipe);
    // A child ended by a signal reports -1, the same as a pipe that could not be opened.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(VantorDmProgram, HelpAndVersionPrintAndExitWithoutADisplay) {
    const ProgramRun help = Program("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: Vantor_dm", 0), 0u) << help.out;
    const ProgramRun version = Program("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Vantor_dm " DESKMATE_VERSION_TEXT "\n");
    EXPECT_EQ(Program("--nonsense").status, 2);
}

TEST(VantorDmProgram, NoDisplayIsOneClearLineAndAFailureStatus) {
    const ProgramRun run = Program("");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, std::string(kNoDisplayLine) + "\n");
}

}  // namespace
}  // namespace deskmate::main
