// The one writer of the files a user keeps: the permission bits, the file put in place only when
// complete, and what is left when the writer fails, is abandoned or its process is killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/FileWriter.h"

namespace deskmate::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Returns the permission bits including the set-id and sticky bits (mask 07777), or 0 when stat
// fails, so a missing file reads as mode 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Lists the folder's entry names in directory_iterator order. The tests only compare against
// single names, so the order never matters.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The process's umask for the length of a scope.
class ScopedUmask {
  public:
    // umask returns the previous mask, which is put back on destruction. The mask is process-wide,
    // so it would otherwise leak into later tests.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

  private:
    mode_t m_old;
};

const std::string kOld = "old contents\n";

// A new file gets 0666 less the umask (0666 & ~022 = 0644). A replaced file keeps its own mode
// whatever the umask, for example 0640 under 077.
TEST(FileWriter, ModeIsTheReplacedFilesOrTheUmasks) {
    struct Case {
        const char* what;
        mode_t umask;
        mode_t existing;  // 0: no file yet
        mode_t expected;
    };
    const Case cases[] = {
        {"new under 022", 022, 0, 0644},
        {"new under 077", 077, 0, 0600},
        {"new under 002", 002, 0, 0664},
        {"replacing 0664 under 022", 022, 0664, 0664},
        {"replacing 0600 under 002", 002, 0600, 0600},
        {"replacing 0640 under 077", 077, 0640, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir / "sheet.png";
        if (c.existing != 0) {
            WriteBytes(target, kOld);
            ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
        }
        // The mask is set only after the old file was made and chmod gave it an exact mode, so
        // only ReplaceFileContents runs under it.
        const ScopedUmask mask(c.umask);
        // An empty returned string means success.
        EXPECT_EQ(ReplaceFileContents(target, "new"), "");
        EXPECT_EQ(ReadBytes(target), "new");
        EXPECT_EQ(ModeOf(target), c.expected);
        // A single name after the write means no temporary file was left beside the target.
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"sheet.png"});
    }
}

TEST(FileWriter, StreamedFileAppearsOnlyOnCommitAndNeverWhenAbandoned) {
    TempDir dir;
    const fs::path target = dir / "sheet.jpg";
    WriteBytes(target, kOld);
    {
        FileWriter file(target);
        ASSERT_TRUE(file.Open()) << file.Error();
        ASSERT_TRUE(file.Write("first "));
        // Text written through the raw stream lands between the two Write calls in call order, as
        // the final contents show.
        std::FILE* stream = file.Stream();
        ASSERT_NE(stream, nullptr);
        std::fputs("through the stream ", stream);
        ASSERT_TRUE(file.Write("and after it"));
        // Nothing under any name until the commit: not the target, not a temporary.
        EXPECT_EQ(ReadBytes(target), kOld);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"sheet.jpg"});
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(ReadBytes(target), "first through the stream and after it");
    {
        // Destroyed without Commit: the old contents must survive, and no trace of the abandoned
        // write may remain.
        FileWriter abandoned(target);
        ASSERT_TRUE(abandoned.Open());
        ASSERT_TRUE(abandoned.Write("never seen"));
    }
    EXPECT_EQ(ReadBytes(target), "first through the stream and after it");
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"sheet.jpg"});
}

// The child writes 16 chunks of 64 KiB (1 MiB), tells the parent through a pipe, then waits to be
// killed. SIGKILL runs no destructors, so only what is already on disk counts.
TEST(FileWriter, ProcessKilledMidWriteLeavesTheOldFileAndNothingBeside) {
    TempDir dir;
    const fs::path target = dir / "board.paw";
    WriteBytes(target, kOld);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        FileWriter file(target);
        const std::string chunk(1 << 16, 'x');
        bool ok = file.Open();
        for (int i = 0; ok && i < 16; ++i) ok = file.Write(chunk);
        // Half-way through the save, as far as the parent can tell.
        const char state = ok ? 'w' : 'f';
        if (::write(ready[1], &state, 1) != 1) ::_exit(1);
        // Waits until killed, so the writer is still open and uncommitted when the signal comes.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The state is checked only after the kill and waitpid, so the child is reaped even when it
    // failed to write.
    ASSERT_EQ(state, 'w') << "the child could not write";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"board.paw"});
}

TEST(FileWriter, FolderOrFileWithoutWritePermissionLeavesTheOldFile) {
    // The read-only file system below holds for the super-user too.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    TempDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    WriteBytes(locked / "profile.ini", kOld);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const fs::path readOnly = dir / "read-only.hfd";
    WriteBytes(readOnly, kOld);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

    for (const fs::path& target : {locked / "profile.ini", readOnly}) {
        SCOPED_TRACE(target);
        FileWriter file(target);
        // Failure may come at Open, Write or Commit; the chain stops at the first step that fails.
        EXPECT_FALSE(file.Open() && file.Write("new") && file.Commit());
        EXPECT_NE(file.Error().find(target.string()), std::string::npos) << file.Error();
        // Error names the path for the user, while Reason is the bare system message for EACCES.
        EXPECT_EQ(file.Reason(), std::strerror(EACCES));
        EXPECT_EQ(ReadBytes(target), kOld);
    }
    EXPECT_EQ(NamesIn(locked), std::vector<std::string>{"profile.ini"});
    ::chmod(locked.c_str(), 0755);
}

// In a child with its own user and mount namespaces, a 64 KiB tmpfs holding an old file, made
// read-only or not, gets a write of 256 KiB. The exit code says what happened: 0 as expected,
// 2 no namespaces here, 3 and up a fault, told on stderr.
int WriteOnTinyFileSystem(const fs::path& mountPoint, bool readOnly) {
    const std::string uid = std::to_string(::getuid());
    const std::string gid = std::to_string(::getgid());
    // A user namespace lets an unprivileged process mount. Writing "deny" to setgroups must come
    // before gid_map, and the maps keep the caller's own uid and gid. Any failure here reports 2,
    // meaning the host offers no namespaces.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 2;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid + " " + uid + " 1";
    std::ofstream("/proc/self/gid_map") << gid + " " + gid + " 1";
    // Mounts are made private first, so the tmpfs never shows up in the parent's mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tiny", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return 2;
    }
    const fs::path target = mountPoint / "sheet.pdf";
    // The old file is written before any read-only remount, so it exists in both cases.
    WriteBytes(target, kOld);
    if (readOnly &&
        ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return 2;
    }
    FileWriter file(target);
    // 16 chunks of 16 KiB make 256 KiB, four times the 64 KiB tmpfs, so the full case must run out
    // of space.
    const std::string chunk(16 * 1024, 'x');
    bool ok = file.Open();
    for (int i = 0; ok && i < 16; ++i) ok = file.Write(chunk);
    ok = ok && file.Commit();
    // Success, or any reason other than EROFS for read-only or ENOSPC for full, counts as a fault
    // and is printed.
    if (ok || file.Reason() != std::strerror(readOnly ? EROFS : ENOSPC)) {
        std::fprintf(stderr, "write: %s\n", file.Error().c_str());
        return 3;
    }
    if (ReadBytes(target) != kOld) return 4;
    if (NamesIn(mountPoint) != std::vector<std::string>{"sheet.pdf"}) return 5;
    return 0;
}

TEST(FileWriter, FullOrReadOnlyFileSystemLeavesTheOldFile) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        TempDir dir;
        const fs::path mountPoint = dir / "tiny";
        fs::create_directory(mountPoint);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // All namespace and mount work happens in a forked child, so the test process's own mounts
        // and identity stay unchanged.
        if (child == 0) ::_exit(WriteOnTinyFileSystem(mountPoint, readOnly));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Exit code 2 means no namespaces are available, and the test is skipped rather than
        // failed.
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no user namespaces to mount a tmpfs in";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace deskmate::platform
