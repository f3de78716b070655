#pragma once
// A folder reached from "/" one component at a time without following any symbolic link, and
// files written into it or removed from it through that open folder.
//
// For tools run as root on a path someone else may have prepared (an install root, a staged
// tree): a symbolic link anywhere on the way would redirect the write or the removal to any file
// of the system, and checking the path first then using it by name leaves a window to swap a
// folder for a link. Holding each folder open and naming only the next component closes it.
//
// Nothing here throws; failures are returned as one readable line.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace deskmate::platform {

class ConfinedFolder {
  public:
    // Opens `folder` (absolute). With `create`, missing folders are made (0755 less the umask).
    static ConfinedFolder Open(const std::filesystem::path& folder, bool create);

    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;
    ~ConfinedFolder();

    bool IsOpen() const { return m_fd >= 0; }
    // Why Open failed: "<path> is a symbolic link" or "<path>: <system's reason>".
    const std::string& Error() const { return m_error; }
    // The first component found to be a symbolic link (Open failed for it), else empty.
    const std::filesystem::path& LinkFound() const { return m_link; }
    // Whether Open failed only because a component does not exist (and `create` was off).
    bool Missing() const { return m_missing; }

    // Writes `name` whole or not at all: a new file under a temporary name, created exclusively
    // and never through a link, synced, then renamed over `name` inside this same folder.
    // Returns an empty string on success, otherwise what went wrong.
    std::string WriteFile(std::string_view name, std::string_view bytes, mode_t mode) const;

    enum class Removal { Removed, NothingThere, Failed };
    // Removes the entry `name` itself (a link is removed, never its target). `error` gets the
    // reason of a failure.
    Removal RemoveFile(std::string_view name, std::string& error) const;

  private:
    ConfinedFolder() = default;

    int m_fd = -1;
    std::filesystem::path m_path;
    std::string m_error;
    std::filesystem::path m_link;
    bool m_missing = false;
};

}  // namespace deskmate::platform
