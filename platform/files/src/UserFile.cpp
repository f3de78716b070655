#include "platform/UserFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace deskmate::platform {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

UserFileBytes Failure(UserFileBytes::Status status, int systemError, std::string error) {
    UserFileBytes result;
    result.status = status;
    result.systemError = systemError;
    result.error = std::move(error);
    return result;
}

UserFileBytes SystemFailure(int error) {
    return Failure(error == ENOENT ? UserFileBytes::Status::Missing : UserFileBytes::Status::Failed,
                   error, std::strerror(error));
}

UserFileBytes TooLarge(std::size_t limit) {
    return Failure(UserFileBytes::Status::TooLarge, 0,
                   "The file is larger than " + std::to_string(limit) + " bytes");
}

// Reads at most `wanted` bytes; `exact` asks for a file at least that long, otherwise one byte
// more than `wanted` is a file too large.
UserFileBytes Read(const std::filesystem::path& path, std::size_t wanted, bool exact) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return SystemFailure(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return SystemFailure(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure(UserFileBytes::Status::NotRegular, 0, "Not a regular file");
    }
    // A file already known to be larger is refused unread; a smaller reported size proves
    // nothing and is checked again below, byte by byte.
    if (!exact && info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > wanted) {
        ::close(fd);
        return TooLarge(wanted);
    }
    UserFileBytes result;
    // The reported size is a hint for the first allocation only, never a bound.
    result.bytes.reserve(std::min<std::size_t>(
        static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), wanted + 1));
    const std::size_t stop = exact ? wanted : wanted + 1;
    while (result.bytes.size() < stop) {
        const std::size_t offset = result.bytes.size();
        const std::size_t step = std::min(kChunk, stop - offset);
        result.bytes.resize(offset + step);
        const ssize_t got = ::read(fd, result.bytes.data() + offset, step);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) {
                result.bytes.resize(offset);
                continue;
            }
            ::close(fd);
            return SystemFailure(error);
        }
        result.bytes.resize(offset + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    ::close(fd);
    if (result.bytes.size() > wanted) return TooLarge(wanted);
    if (exact && result.bytes.size() < wanted) {
        return Failure(UserFileBytes::Status::Failed, 0,
                       "The file is shorter than " + std::to_string(wanted) + " bytes");
    }
    result.status = UserFileBytes::Status::Read;
    return result;
}

}  // namespace

UserFileBytes ReadUserFile(const std::filesystem::path& path, std::size_t limit) {
    return Read(path, limit, false);
}

UserFileBytes ReadUserFileStart(const std::filesystem::path& path, std::size_t count) {
    return Read(path, count, true);
}

}  // namespace deskmate::platform
