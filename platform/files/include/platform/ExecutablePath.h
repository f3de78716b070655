#pragma once

#include <filesystem>

namespace deskmate::platform {

// The folder of the running executable (symbolic links resolved); the current directory when the
// system cannot tell.
std::filesystem::path ExecutableFolder();

}  // namespace deskmate::platform
