/*
 * Decides at start-up what the command line asks for and which Qt platform to request.
 * ParseCommandLine scans the arguments in order and returns at the first help, version or unknown
 * option, skipping Qt's own options. It also skips the value after those Qt options that take one.
 * The environment is read only through an EnvironmentLookup, so ProcessEnvironment's getenv
 * wrapper can be swapped for any other lookup.
 */
#include "main/StartupChoices.h"

#include <cstdlib>
#include <cstring>

namespace deskmate::main {

namespace {

// A variable counts as set only when it is present and not empty, so an empty DISPLAY is treated
// like no DISPLAY at all.
bool IsSet(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment(name);
    return value != nullptr && *value != '\0';
}

// Qt's own command-line options that take a value, and those that do not.
bool IsQtOption(const std::string& argument, bool* takesValue) {
    static const char* const kWithValue[] = {
        "-platform",        "-platformpluginpath", "-platformtheme", "-plugin", "-qmljsdebugger",
        "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-style",  "-stylesheet",
        "-display",         "-geometry",           "-session"};
    static const char* const kFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    for (const char* option : kWithValue) {
        if (argument == option) {
            *takesValue = true;
            return true;
        }
        // The joined form, such as -style=fusion, carries its value inside the same argument, so
        // nothing after it is skipped.
        if (argument.rfind(std::string(option) + "=", 0) == 0) {
            *takesValue = false;
            return true;
        }
    }
    for (const char* option : kFlags) {
        // The flags take no value, so the argument after one of them is checked as an option in
        // its own right.
        if (argument == option) {
            *takesValue = false;
            return true;
        }
    }
    return false;
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
    return [](const char* name) -> const char* { return std::getenv(name); };
}

CommandLineRequest ParseCommandLine(const std::vector<std::string>& arguments,
                                    const std::string& version) {
    using Action = CommandLineRequest::Action;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return {Action::Help,
                    "Usage: Vantor_dm [--help] [--version]\n"
                    "VANTOR DESKMATE: the tray application for VANTOR electronic copy boards.\n"
                    "Runs once per user session; a second start shows the running one's panel.\n"
                    "\n"
                    "  -h, --help     print this help and exit\n"
                    "  -v, --version  print the version and exit\n"
                    "\n"
                    "Environment:\n"
                    "  TOVEL_SIMULATOR  socket of a board simulator (boardsim) to use instead of "
                    "USB\n"
                    "  QT_QPA_PLATFORM  Qt platform; on Wayland the program runs on XWayland "
                    "(xcb) unless this is set\n"};
        }
        if (argument == "--version" || argument == "-v") {
            return {Action::Version, "Vantor_dm " + version + "\n"};
        }
        bool takesValue = false;
        if (IsQtOption(argument, &takesValue)) {
            // The value of a separated option is skipped, so "-style fusion" does not report
            // fusion as unknown. A value-taking option given last just ends the loop.
            if (takesValue) ++i;
            continue;
        }
        // The first argument that is neither ours nor Qt's stops the scan, so any later help or
        // version request is never seen.
        return {Action::Error, "Vantor_dm: unknown option '" + argument +
                                   "' (Vantor_dm --help lists the options)\n"};
    }
    // No arguments, or only Qt options, give the default request.
    return {};
}

// Any one of the three variables being set is taken as a display being available. A set
// QT_QPA_PLATFORM counts whatever platform it names.
bool HasDisplay(const EnvironmentLookup& environment) {
    return IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY") ||
           IsSet(environment, "QT_QPA_PLATFORM");
}

std::optional<std::string> ChooseQtPlatform(const EnvironmentLookup& environment) {
    // A platform the user chose is left alone.
    if (IsSet(environment, "QT_QPA_PLATFORM")) return std::nullopt;
    const char* session = environment("XDG_SESSION_TYPE");
    // Either signal marks a Wayland session. For example, XDG_SESSION_TYPE=wayland with DISPLAY=:0
    // gives xcb. The same without DISPLAY gives nullopt, as does an X11 session.
    const bool wayland = (session != nullptr && std::strcmp(session, "wayland") == 0) ||
                         IsSet(environment, "WAYLAND_DISPLAY");
    // Without DISPLAY there is no XWayland to run on; Qt's Wayland platform is still better
    // than none.
    if (wayland && IsSet(environment, "DISPLAY")) return std::string("xcb");
    return std::nullopt;
}

}  // namespace deskmate::main
