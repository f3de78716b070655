#pragma once
// What Vantor_dm decides before it creates its QApplication: what the command line asks for,
// whether there is a display at all (Qt aborts without one), and which Qt platform to run on.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace deskmate::main {

// Reads one environment variable; null when unset. Tests pass a table.
using EnvironmentLookup = std::function<const char*(const char*)>;
EnvironmentLookup ProcessEnvironment();

struct CommandLineRequest {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string text;  // what to print for Help, Version and Error
};

// `arguments` without the program name. Unknown options are an error; Qt's own options
// (-platform, -style, ...) pass through to Qt.
CommandLineRequest ParseCommandLine(const std::vector<std::string>& arguments,
                                    const std::string& version);

// True when some display can be reached: an X server, a Wayland compositor or a platform the
// user chose explicitly (offscreen, for example).
bool HasDisplay(const EnvironmentLookup& environment);
// The line printed (and the exit code 1) when there is none.
inline constexpr const char* kNoDisplayLine =
    "Vantor_dm: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); it is a desktop "
    "application, start it in a graphical session or under xvfb-run";

// The Qt platform to force, if any: on a Wayland session with XWayland running and no platform
// chosen by the user, "xcb" — Wayland lets no program place its own windows, and the panel, the
// control panel and the projector's markers must sit at fixed places on the screen.
std::optional<std::string> ChooseQtPlatform(const EnvironmentLookup& environment);

}  // namespace deskmate::main
