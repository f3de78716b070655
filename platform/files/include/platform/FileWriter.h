#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace deskmate::platform {

// Replaces the contents of `path` with `bytes`. An existing file is replaced in one step (a new
// file beside it, renamed over it, its permission bits kept), so a failure leaves the old contents
// whole; where no file can be created beside it, the file is rewritten in place. A link is
// followed and its target written. Returns an empty string on success, otherwise what went wrong.
std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace deskmate::platform
