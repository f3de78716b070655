/*
 * Places the memory-stick password file at the volume root, removes it and writes it. The write
 * goes through platform::ReplaceFileContents, whose empty result counts as success.
 */
#include "settings/PasswordFile.h"

#include <string_view>
#include <system_error>

#include "platform/FileWriter.h"

namespace deskmate::settings {

namespace fs = std::filesystem;

fs::path PasswordFilePath(const fs::path& volumeRoot) {
    return volumeRoot / kPasswordFileName;
}

bool RemovePasswordFile(const fs::path& path) {
    std::error_code error;
    // A path with nothing at it returns true untouched. symlink_status looks at a link itself, not
    // at its target.
    if (!fs::exists(fs::symlink_status(path, error))) return true;
    // A stick's file may carry the read-only attribute; it goes first, as on the boards' own
    // tools.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove(path, error);
    // Success is judged by the path being gone, not by the error codes of the two calls before.
    return !fs::exists(fs::symlink_status(path, error));
}

PasswordFileWrite WritePasswordFile(const fs::path& path, const LockBlock& block) {
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    return platform::ReplaceFileContents(path, bytes).empty() ? PasswordFileWrite::Written
                                                              : PasswordFileWrite::CreateFailed;
}

}  // namespace deskmate::settings
