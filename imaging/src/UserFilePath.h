#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

namespace deskmate::imaging {

// A path the user chose, in the bytes the file system knows it by (Qt's file-name encoding).
inline std::filesystem::path UserFilePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace deskmate::imaging
