/*
 * Implements the header by walking the path from a descriptor on "/" with openat. Each component
 * is opened by name relative to its parent, and the parent is closed once the child is open, so
 * one folder descriptor is held at a time and the last becomes m_fd. WriteFile and RemoveFile then
 * name entries only relative to that descriptor. A failed Open keeps its message, and both of them
 * return it.
 */
#include "platform/ConfinedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "WriteAll.h"

namespace deskmate::platform {

namespace fs = std::filesystem;

namespace {

// O_NOFOLLOW makes the open fail when the component is a symbolic link, and O_DIRECTORY makes it
// fail for anything but a folder; the descriptor serves only as a base for openat.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

bool IsLink(int parent, const char* name) {
    struct stat info {};
    return ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

ConfinedFolder ConfinedFolder::Open(const fs::path& folder, bool create) {
    ConfinedFolder result;
    // The path is normalized as text before anything is opened, so "/srv/x/../y" walks "/srv/y"
    // and no ".." is ever looked up on disk.
    const fs::path normal = folder.lexically_normal();
    if (!normal.is_absolute()) {
        result.m_error = normal.string() + ": not an absolute path";
        return result;
    }
    int fd = ::open("/", kFolderFlags);
    if (fd < 0) {
        result.m_error = Reason("/", errno);
        return result;
    }
    fs::path reached = "/";
    // relative_path leaves out the root; a trailing slash yields an empty last component, which is
    // skipped.
    for (const fs::path& component : normal.relative_path()) {
        if (component.empty()) continue;
        reached /= component;
        const char* name = component.c_str();
        int next = ::openat(fd, name, kFolderFlags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is accepted for a folder made by someone else in between; the second openat
            // still checks it with the same flags.
            if (::mkdirat(fd, name, 0755) != 0 && errno != EEXIST) {
                result.m_error = Reason(reached, errno);
                ::close(fd);
                return result;
            }
            next = ::openat(fd, name, kFolderFlags);
        }
        if (next < 0) {
            // errno is saved because IsLink's fstatat may overwrite it.
            const int error = errno;
            // The failure is classified by looking at the entry itself without following it, so a
            // link is reported through LinkFound, not as a plain open error.
            if (IsLink(fd, name)) {
                result.m_link = reached;
                result.m_error = reached.string() + " is a symbolic link";
            } else {
                // Missing is set only for ENOENT on an entry that is not a link, that is, when
                // create was off or the folder was gone again after it was made.
                result.m_missing = error == ENOENT;
                result.m_error = Reason(reached, error);
            }
            ::close(fd);
            return result;
        }
        ::close(fd);
        fd = next;
    }
    result.m_fd = fd;
    result.m_path = normal;
    return result;
}

// The moved-from object gets -1, so its destructor closes nothing.
ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)),
      m_link(std::move(other.m_link)),
      m_missing(other.m_missing) {}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_link = std::move(other.m_link);
        m_missing = other.m_missing;
    }
    return *this;
}

ConfinedFolder::~ConfinedFolder() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string ConfinedFolder::WriteFile(std::string_view name, std::string_view bytes,
                                      mode_t mode) const {
    if (m_fd < 0) return m_error;
    const std::string target(name);
    const fs::path shown = m_path / target;
    // A dot name no rules reader picks up; random so that a leftover of a killed run, or a name
    // planted in advance, only makes this attempt fail instead of being written through.
    std::random_device random;
    // For "rules.conf" the temporary is ".rules.conf." followed by a random number.
    const std::string temporary = "." + target + "." + std::to_string(random());
    // O_EXCL together with O_NOFOLLOW fails if anything at all already has that name, a link
    // included.
    const int fd = ::openat(m_fd, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return Reason(shown, errno);
    int error = WriteAll(fd, bytes);
    // The umask must not narrow what the caller asked for.
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // Both names are relative to the same folder descriptor, so the rename replaces `name` within
    // this folder in one step.
    if (error == 0 && ::renameat(m_fd, temporary.c_str(), m_fd, target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(m_fd, temporary.c_str(), 0);
        return Reason(shown, error);
    }
    ::fsync(m_fd);
    return {};
}

ConfinedFolder::Removal ConfinedFolder::RemoveFile(std::string_view name,
                                                   std::string& error) const {
    if (m_fd < 0) {
        error = m_error;
        return Removal::Failed;
    }
    const std::string target(name);
    // With flags 0, unlinkat refuses a folder, so only a non-folder entry is removed.
    if (::unlinkat(m_fd, target.c_str(), 0) == 0) return Removal::Removed;
    // An absent entry counts as NothingThere and leaves `error` untouched, so removing the same
    // name twice is not a failure.
    if (errno == ENOENT) return Removal::NothingThere;
    error = Reason(m_path / target, errno);
    return Removal::Failed;
}

}  // namespace deskmate::platform
