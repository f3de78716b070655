#include "platform/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string WriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Describe(path, "write", errno);
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : Describe(path, "write", error);
}

}  // namespace

std::string ReplaceFileContents(const std::filesystem::path& requested, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::path path = requested;
    if (std::filesystem::is_symlink(path, ec)) {
        path = std::filesystem::weakly_canonical(path, ec);
        if (ec) return Describe(requested, "resolve", ec.value());
    }

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return Describe(path, "write", errno);
        // A new file: nothing to keep whole, so create it directly with the usual permissions.
        return WriteInPlace(path, bytes);
    }
    if (!S_ISREG(info.st_mode)) return Describe(path, "write", EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return Describe(path, "write", errno);

    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // The folder takes no new file, but the file itself is writable.
        return WriteInPlace(path, bytes);
    }
    int error = WriteAll(fd, bytes);
    if (error == 0 && ::fchmod(fd, info.st_mode & 07777) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return Describe(path, "write", error);
    }
    return {};
}

}  // namespace deskmate::platform
