#include "platform/ConfigFolder.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace deskmate::platform {
namespace fs = std::filesystem;
namespace {

enum class Move { Done, TargetExists, Failed };

// rename() would replace a file another program has just moved or written there; renameat2's
// no-replace form refuses instead, in the same single step.
Move RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return Move::Done;
    }
    if (errno == EEXIST || errno == ENOTEMPTY) return Move::TargetExists;
    if (errno != EINVAL && errno != ENOSYS) return Move::Failed;
    // A file system without the no-replace form: look first, then rename.
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return Move::TargetExists;
    fs::rename(from, to, ec);
    return ec ? Move::Failed : Move::Done;
}

// A whole folder moves in one step when the target has none of that name; otherwise its entries
// move one by one into the folder already there.
void MoveInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    for (const fs::directory_entry& entry : entries) {
        const fs::path target = to / entry.path().filename();
        if (RenameWithoutReplacing(entry.path(), target) != Move::TargetExists) continue;
        const bool bothFolders = entry.symlink_status(ec).type() == fs::file_type::directory &&
                                 fs::symlink_status(target, ec).type() == fs::file_type::directory;
        if (bothFolders) MoveInto(entry.path(), target);
    }
    fs::remove(from, ec);  // only when emptied
}

}  // namespace

fs::path ConfigFolder(const fs::path& configHome) {
    if (configHome.empty()) return {};
    MoveEarlierConfigFolders(configHome);
    return configHome / kConfigFolderName;
}

void MoveEarlierConfigFolders(const fs::path& configHome) {
    if (configHome.empty()) return;
    const fs::path folder = configHome / kConfigFolderName;
    for (const char* name : kEarlierConfigFolderNames) {
        const fs::path earlier = configHome / name;
        std::error_code ec;
        if (fs::symlink_status(earlier, ec).type() != fs::file_type::directory) continue;
        // The first program to find an earlier folder, while the new one does not exist yet,
        // simply renames it.
        if (RenameWithoutReplacing(earlier, folder) == Move::TargetExists) {
            MoveInto(earlier, folder);
        }
    }
}

}  // namespace deskmate::platform
