#include "imaging/ReplacingFile.h"

#include <QSaveFile>

namespace deskmate::imaging {

bool WriteReplacing(const QString& path, const unsigned char* data, std::size_t size,
                    QString* error) {
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what would damage the old file.
    file.setDirectWriteFallback(false);
    bool written = file.open(QIODevice::WriteOnly);
    std::size_t done = 0;
    while (written && done < size) {
        const qint64 step = file.write(reinterpret_cast<const char*>(data) + done,
                                       static_cast<qint64>(size - done));
        if (step <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(step);
    }
    if (written) written = file.commit();
    if (!written) {
        if (error) *error = file.errorString();
        file.cancelWriting();
    }
    return written;
}

}  // namespace deskmate::imaging
