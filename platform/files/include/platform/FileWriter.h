#pragma once
// Files a user keeps, replaced whole or not at all. The bytes go into an unnamed temporary file
// in the target's own folder (O_TMPFILE), which gets a name only once it is complete and synced,
// and that name is then renamed over the target and the folder synced. A failure, a cancel or a
// process killed half-way leaves the old contents (or no file) whole and nothing beside them.
// Where the file system has no unnamed files, a named temporary (created exclusively) stands in
// and is removed on any failure; only a process killed before it commits can leave that one.
//
// An existing file keeps its permission bits; a new one gets 0666 less the umask. A folder that
// takes no new file fails the write (there is no safe way to write in place). A link is
// followed and its target written.
//
// Threads: one writer belongs to one thread; writers of different files are independent.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace deskmate::platform {

class FileWriter {
  public:
    explicit FileWriter(std::filesystem::path target);
    // Discards everything written unless Commit succeeded.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Checks the target (a regular file we may write, or nothing yet) and creates the temporary
    // beside it. False with the error set when either is refused.
    bool Open();
    // Appends `bytes` (through Stream() once that was asked for). False after any failure.
    bool Write(std::string_view bytes);
    // The temporary as a stdio stream, for encoders that write to one (libjpeg, libpng). The
    // writer owns it; Commit flushes and closes it. Null before Open or after a failure.
    std::FILE* Stream();
    // Flushes, syncs, and puts the file in place. False with the error set when anything failed
    // on the way (a write, the stream, the sync, the rename, the folder's sync).
    bool Commit();

    // The system's reason for the first failure ("No space left on device"); empty if none.
    std::string Reason() const;
    // The same with what was being done and to which path ("Cannot write /x/y.ini: ...").
    const std::string& Error() const { return m_error; }

  private:
    bool Fail(const std::filesystem::path& subject, const char* doing, int error);
    bool LinkUnnamed();
    void Discard();

    std::filesystem::path m_target;
    std::filesystem::path m_folder;
    // The named temporary, while one exists: from a fallback creation, or the unnamed file's
    // name between its link and the rename.
    std::filesystem::path m_named;
    int m_fd = -1;
    bool m_unnamed = false;
    std::FILE* m_stream = nullptr;
    int m_errno = 0;
    std::string m_error;
    bool m_committed = false;
};

// Replaces the contents of `path` with `bytes` through a FileWriter. Returns an empty string on
// success, otherwise FileWriter::Error().
std::string ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace deskmate::platform
