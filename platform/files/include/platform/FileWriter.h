#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace deskmate::platform {

// Replaces the contents of `path` with `bytes` in one step: a new file beside it, synced, renamed
// over it, and the folder synced, so a failure or a crash leaves the old contents (or no file)
// whole. An existing file keeps its permission bits; a new one gets 0666 less the umask. A
// folder that takes no new file fails the write. A link is followed and its target written.
// Returns an empty string on success, otherwise what went wrong.
std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace deskmate::platform
