#pragma once
// Putting a file in place only once it is complete: the encoder writes a temporary file beside
// the target, and the temporary is renamed over the target at the end, so that a full disk, a
// folder that refuses the write or a cancel leaves any earlier file of that name as it was and
// no partial file behind. The encoders write straight into the temporary (no copy in memory).

#include <QString>
#include <cstdio>

namespace deskmate::imaging {

class ReplacingFile {
  public:
    explicit ReplacingFile(QString target);
    // Removes the temporary unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary beside the target. False with Error() set when that is refused.
    bool Open();
    // The temporary, open for writing (after Open), for encoders that write to a stream.
    std::FILE* Stream() const { return m_stream; }
    // The temporary's path, for encoders that write by name (the stream is closed first).
    QString TemporaryPath();
    // Flushes and closes the temporary and renames it over the target. False with Error() set
    // when any write failed on the way or the rename was refused.
    bool Commit();
    QString Error() const { return m_error; }

  private:
    void Fail(int error);

    QString m_target;
    QString m_temporary;
    std::FILE* m_stream = nullptr;
    bool m_committed = false;
    QString m_error;
};

}  // namespace deskmate::imaging
