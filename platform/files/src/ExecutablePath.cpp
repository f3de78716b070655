/*
 * Reads the /proc/self/exe link and returns its parent folder; otherwise the current directory, or
 * an empty path when that fails too.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

namespace deskmate::platform {

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::filesystem::current_path(error);
    return exe.parent_path();
}

}  // namespace deskmate::platform
