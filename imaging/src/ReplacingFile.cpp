/*
 * Writes a file through a temporary sibling and moves it over the target only on a successful
 * commit. Open reserves a unique name next to the target and opens it with stdio. Callers then
 * write through the stream, or by name after TemporaryPath closes it. Commit checks the stream for
 * errors, refuses an empty file and renames. The destructor closes any stream and deletes an
 * uncommitted temporary. Fail keeps only the first error message.
 */
#include "imaging/ReplacingFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace deskmate::imaging {

ReplacingFile::ReplacingFile(QString target) : m_target(std::move(target)) {}

ReplacingFile::~ReplacingFile() {
    if (m_stream != nullptr) std::fclose(m_stream);
    if (!m_committed && !m_temporary.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temporary.toStdString(), ignored);
    }
}

void ReplacingFile::Fail(int error) {
    if (m_error.isEmpty()) m_error = QString::fromLocal8Bit(std::strerror(error));
}

bool ReplacingFile::Open() {
    // The name is reserved by QTemporaryFile in the target's own folder, so the final rename
    // never crosses a file system.
    QTemporaryFile reserve(m_target + QStringLiteral(".XXXXXX"));
    // Keeps the reserved file once it is closed; the destructor deletes it if no commit happens.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error = reserve.errorString();
        return false;
    }
    m_temporary = reserve.fileName();
    reserve.close();
    errno = 0;
    m_stream = std::fopen(QFile::encodeName(m_temporary).constData(), "wb");
    if (m_stream == nullptr) {
        Fail(errno);
        return false;
    }
    return true;
}

QString ReplacingFile::TemporaryPath() {
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    return m_temporary;
}

bool ReplacingFile::Commit() {
    if (m_temporary.isEmpty()) return false;
    if (m_stream != nullptr) {
        errno = 0;
        // The error flag is read before fclose, since it cannot be read once the stream is closed.
        const bool failed = std::ferror(m_stream) != 0;
        const int writeError = errno;
        const bool closed = std::fclose(m_stream) == 0;
        const int closeError = errno;
        m_stream = nullptr;
        if (failed || !closed) {
            // The write error is preferred, then the close error, and EIO when neither set errno.
            Fail(failed && writeError != 0 ? writeError : closeError != 0 ? closeError : EIO);
            return false;
        }
    }
    // A file that disappeared or was left short by a writer that wrote by name is no sheet.
    if (QFileInfo(m_temporary).size() <= 0) {
        Fail(EIO);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(m_temporary.toStdString(), m_target.toStdString(), error);
    if (error) {
        m_error = QString::fromStdString(error.message());
        return false;
    }
    m_committed = true;
    return true;
}

}  // namespace deskmate::imaging
