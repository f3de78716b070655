#include "platform/FileWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "WriteAll.h"

namespace deskmate::platform {
namespace {

std::string Describe(const std::filesystem::path& path, const char* what, int error) {
    return "Cannot " + std::string(what) + " " + path.string() + ": " + std::strerror(error);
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

// A hidden name beside the target that says whose temporary it is.
std::string TemporaryName(const std::filesystem::path& target) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name = "." + target.filename().string() + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// The errors with which a kernel or a file system says it has no unnamed files (an old kernel
// takes the flag for O_DIRECTORY and refuses to open the folder for writing).
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

FileWriter::FileWriter(std::filesystem::path target) : m_target(std::move(target)) {}

FileWriter::~FileWriter() {
    if (!m_committed) Discard();
}

bool FileWriter::Fail(const std::filesystem::path& subject, const char* doing, int error) {
    if (m_errno == 0) {
        m_errno = error != 0 ? error : EIO;
        m_error = Describe(subject, doing, m_errno);
    }
    // A named temporary goes at once, not when the writer does: the caller may report the
    // failure, or wait for the user, before it lets the writer go.
    if (!m_committed && !m_named.empty()) {
        ::unlink(m_named.c_str());
        m_named.clear();
    }
    return false;
}

std::string FileWriter::Reason() const {
    return m_errno == 0 ? std::string() : std::string(std::strerror(m_errno));
}

void FileWriter::Discard() {
    if (m_stream != nullptr) std::fclose(m_stream);
    m_stream = nullptr;
    // An unnamed file goes with its last descriptor.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_named.empty()) ::unlink(m_named.c_str());
    m_named.clear();
}

bool FileWriter::Open() {
    if (m_fd >= 0 || m_errno != 0) return false;
    std::error_code ec;
    const std::filesystem::path requested = m_target;
    if (std::filesystem::is_symlink(m_target, ec)) {
        m_target = std::filesystem::weakly_canonical(m_target, ec);
        if (ec) return Fail(requested, "resolve", ec.value());
    }

    mode_t mode = 0;
    struct stat info {};
    if (::stat(m_target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return Fail(m_target, "write", EISDIR);
        // The rename would replace a file its owner made read-only: refuse as a write would.
        if (::access(m_target.c_str(), W_OK) != 0) return Fail(m_target, "write", errno);
        mode = info.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = NewFileMode();
    } else {
        return Fail(m_target, "write", errno);
    }

    // Always beside the file and renamed over it: a full disk or a crash never leaves it empty
    // or half written, even a new one, and the rename never crosses a file system.
    m_folder = m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path(".");
    m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    m_unnamed = m_fd >= 0;
    if (m_fd < 0 && NoUnnamedFiles(errno)) {
        std::string name = (m_folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
        // mkostemp replaces the X's and creates the file exclusively.
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0) m_named = name;
    }
    if (m_fd < 0) return Fail(m_target, "create a file beside", errno);
    // The bits are set before any byte is written, so the file never shows other bits under a
    // name, not even the temporary's. A file system without owner bits (a stick's FAT) refuses
    // any other than its mount's: the file then has those, as every file there has.
    if (::fchmod(m_fd, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
        Fail(m_target, "write", errno);
        Discard();
        return false;
    }
    return true;
}

bool FileWriter::Write(std::string_view bytes) {
    if (m_fd < 0 || m_errno != 0) return false;
    if (m_stream != nullptr) {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size()) {
            return Fail(m_target, "write", errno);
        }
        return true;
    }
    const int error = WriteAll(m_fd, bytes);
    return error == 0 || Fail(m_target, "write", error);
}

std::FILE* FileWriter::Stream() {
    if (m_stream != nullptr || m_fd < 0 || m_errno != 0) return m_stream;
    // A second descriptor for the stream: closing the stream at commit must leave the one the
    // sync and the link need.
    const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        Fail(m_target, "write", errno);
        return nullptr;
    }
    m_stream = ::fdopen(copy, "wb");
    if (m_stream == nullptr) {
        Fail(m_target, "write", errno);
        ::close(copy);
    }
    return m_stream;
}

bool FileWriter::LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = m_folder / TemporaryName(m_target);
        // Through /proc, as linking the descriptor itself (AT_EMPTY_PATH) needs a privilege;
        // that form is the fallback for a system without /proc.
        int error = 0;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = errno;
            if (error == ENOENT && ::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                error = 0;
            }
        }
        if (error == 0) {
            m_named = name;
            return true;
        }
        if (error != EEXIST) return Fail(m_target, "write", error);
    }
    return Fail(m_target, "write", EEXIST);
}

bool FileWriter::Commit() {
    if (m_fd < 0 || m_errno != 0 || m_committed) return false;
    if (m_stream != nullptr) {
        errno = 0;
        const bool failed = std::fflush(m_stream) != 0 || std::ferror(m_stream) != 0;
        const int writeError = errno;
        const bool closed = std::fclose(m_stream) == 0;
        const int closeError = errno;
        m_stream = nullptr;
        if (failed || !closed) {
            Fail(m_target, "write", failed ? writeError : closeError);
            Discard();
            return false;
        }
    }
    // On disk before it has the target's name: a crash after the rename must find the new
    // contents, not an empty file.
    bool ok = ::fsync(m_fd) == 0 || Fail(m_target, "write", errno);
    if (ok && m_unnamed) ok = LinkUnnamed();
    if (ok) {
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0) ok = Fail(m_target, "write", errno);
    }
    if (ok && ::rename(m_named.c_str(), m_target.c_str()) != 0) ok = Fail(m_target, "write", errno);
    if (!ok) {
        Discard();
        return false;
    }
    m_named.clear();
    m_committed = true;
    // The rename lives in the folder: until the folder is on disk, a crash may bring back the
    // old file, or none at all for a new one.
    const int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Fail(m_folder, "sync", errno);
    const bool synced = ::fsync(dir) == 0 || Fail(m_folder, "sync", errno);
    ::close(dir);
    return synced;
}

std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    FileWriter file(path);
    if (file.Open() && file.Write(bytes) && file.Commit()) return {};
    return file.Error();
}

}  // namespace deskmate::platform
