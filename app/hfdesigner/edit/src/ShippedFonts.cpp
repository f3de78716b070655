#include "hfedit/ShippedFonts.h"

#include <QFontDatabase>
#include <algorithm>
#include <fstream>

#include "hfedit/FontNameReader.h"
#include "platform/ExecutablePath.h"

namespace deskmate::hfedit {
namespace {

// "*.tt?": ttf, ttc and the like, in any case.
bool IsTrueTypeName(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] == 't' || tail[1] == 'T') && (tail[2] == 't' || tail[2] == 'T');
}

bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFontFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

}  // namespace

std::vector<FontFile> ScanFontFolder(const std::filesystem::path& folder,
                                     std::uint16_t preferredLanguage) {
    std::vector<FontFile> files;
    std::error_code error;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && IsTrueTypeName(entry.path().filename().string())) {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(path, bytes)) continue;
        FontFaces faces = ReadFontFaces(bytes, preferredLanguage);
        if (!faces.usable) continue;
        files.push_back({path.filename().string(), std::move(faces.names)});
    }
    return files;
}

ShippedFonts::ShippedFonts(const std::filesystem::path& folder, std::uint16_t preferredLanguage) {
    const QStringList installed = QFontDatabase::families();
    for (const FontFile& file : ScanFontFolder(folder, preferredLanguage)) {
        for (const std::string& face : file.faces) m_faces << QString::fromStdString(face);
        const QString first = QString::fromStdString(file.faces.front());
        const bool present = std::any_of(installed.begin(), installed.end(), [&](const QString& f) {
            return f.contains(first, Qt::CaseInsensitive);
        });
        if (present) continue;
        const int id = QFontDatabase::addApplicationFont(
            QString::fromStdString((folder / file.fileName).string()));
        if (id < 0) continue;
        m_fontIds.push_back(id);
        m_registeredFiles << QString::fromStdString(file.fileName);
    }
}

ShippedFonts::~ShippedFonts() {
    for (int id : m_fontIds) QFontDatabase::removeApplicationFont(id);
}

std::filesystem::path ShippedFonts::DefaultFolder() {
    return platform::ExecutableFolder() / "Font";
}

}  // namespace deskmate::hfedit
