#include "platform/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace deskmate::platform {
namespace {

std::string Describe(const std::filesystem::path& path, const char* what, int error) {
    return "Cannot " + std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Writes everything or reports the errno of the first failure.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The permission bits a file created now gets: 0666 less the process's umask. The mask is read
// from the kernel's status file: umask() would have to change it to read it, racing with other
// threads creating files.
mode_t NewFileMode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    return 0666 & ~mask;
}

}  // namespace

std::string ReplaceFileContents(const std::filesystem::path& requested, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::path path = requested;
    if (std::filesystem::is_symlink(path, ec)) {
        path = std::filesystem::weakly_canonical(path, ec);
        if (ec) return Describe(requested, "resolve", ec.value());
    }

    mode_t mode = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return Describe(path, "write", EISDIR);
        if (::access(path.c_str(), W_OK) != 0) return Describe(path, "write", errno);
        mode = info.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = NewFileMode();
    } else {
        return Describe(path, "write", errno);
    }

    // Always beside the file and renamed over it: a full disk or a crash never leaves it empty
    // or half written, even a new one. A folder that takes no new file cannot be written safely.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Describe(path, "create a file beside", errno);
    int error = WriteAll(fd, bytes);
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return Describe(path, "write", error);
    }
    // The rename lives in the folder: until the folder is on disk, a crash may bring back the
    // old file, or none at all for a new one.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Describe(folder, "sync", errno);
    error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return error == 0 ? std::string() : Describe(folder, "sync", error);
}

}  // namespace deskmate::platform
