/*
 * Finds the TrueType fonts in a folder, reads their face names in the preferred and the other
 * language, and registers with Qt's font database those the desktop lacks, removing them again in
 * the destructor. ScanFontFolder does the file work through ReadFontFaces. The constructor then
 * tests each file's first face against the installed families, registers the rest, and afterwards
 * records in m_families, index-aligned with m_faces, the family name the database now uses for
 * each face, which FamilyOf looks up.
 */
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
    // Only the last four characters are looked at: "Gothic.TTC" passes, while "a.otf" and "x.tt"
    // do not.
    if (name.size() < 4) return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] == 't' || tail[1] == 'T') &&
           (tail[2] == 't' || tail[2] == 'T');
}

bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size is checked before anything is read, so an oversized file costs no memory. If fewer
    // bytes arrive than expected, only those read are kept and the call still returns true.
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
    // The error_code overloads make a missing or unreadable folder give an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && IsTrueTypeName(entry.path().filename().string())) {
            paths.push_back(entry.path());
        }
    }
    // Sorting the paths gives the same face order, and so the same list, on every run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(path, bytes)) continue;
        FontFaces faces = ReadFontFaces(bytes, preferredLanguage);
        if (!faces.usable) continue;
        // The same bytes are parsed again for the other language. ReadFaceName falls back to
        // whichever of the two languages a font has, so for a font named in one language only,
        // both lists hold the same names; if this second parse fails, otherFaces is empty.
        const std::uint16_t other =
            preferredLanguage == kLanguageJapanese ? kLanguageUsEnglish : kLanguageJapanese;
        FontFaces others = ReadFontFaces(bytes, other);
        files.push_back(
            {path.filename().string(), std::move(faces.names), std::move(others.names)});
    }
    return files;
}

ShippedFonts::ShippedFonts(const std::filesystem::path& folder, std::uint16_t preferredLanguage) {
    // The families are read before any registration, so the test below sees only what the desktop
    // offers.
    const QStringList installed = QFontDatabase::families();
    const std::vector<FontFile> files = ScanFontFolder(folder, preferredLanguage);
    for (const FontFile& file : files) {
        for (const std::string& face : file.faces) m_faces << QString::fromStdString(face);
        // The desktop may list a font under either language's name.
        QStringList names{QString::fromStdString(file.faces.front())};
        if (!file.otherFaces.empty()) names << QString::fromStdString(file.otherFaces.front());
        const bool present = std::any_of(installed.begin(), installed.end(), [&](const QString& f) {
            return std::any_of(names.begin(), names.end(), [&](const QString& name) {
                // This is a substring test: an installed "Foo Bold" counts as having face "Foo".
                // Only the first face of a collection is checked.
                return f.contains(name, Qt::CaseInsensitive);
            });
        });
        if (present) continue;
        const int id = QFontDatabase::addApplicationFont(
            QString::fromStdString((folder / file.fileName).string()));
        // A file Qt refuses is not registered, but its faces still appear in Faces().
        if (id < 0) continue;
        m_fontIds.push_back(id);
        m_registeredFiles << QString::fromStdString(file.fileName);
    }
    // A face is found in the database under its own name or its other language's.
    const QStringList known = QFontDatabase::families();
    // Unlike the presence test, this match is on the whole name, case-insensitive, against the
    // families as they are after registration.
    const auto knownAs = [&](const std::string& name) {
        const QString wanted = QString::fromStdString(name);
        const auto found = std::find_if(known.begin(), known.end(), [&](const QString& f) {
            return f.compare(wanted, Qt::CaseInsensitive) == 0;
        });
        return found == known.end() ? QString() : *found;
    };
    for (const FontFile& file : files) {
        for (std::size_t i = 0; i < file.faces.size(); ++i) {
            QString family = knownAs(file.faces[i]);
            if (family.isEmpty() && i < file.otherFaces.size())
                family = knownAs(file.otherFaces[i]);
            // One entry is added per face, in m_faces' order, which keeps the two lists
            // index-aligned; a face the database does not know maps to itself.
            m_families << (family.isEmpty() ? QString::fromStdString(file.faces[i]) : family);
        }
    }
}

QString ShippedFonts::FamilyOf(const QString& face) const {
    // The match is exact and case-sensitive; with duplicate faces, the first one's family is
    // returned.
    const qsizetype index = m_faces.indexOf(face);
    return index < 0 ? face : m_families[index];
}

ShippedFonts::~ShippedFonts() {
    // Only the fonts this object added are removed; fonts already on the desktop are untouched.
    for (int id : m_fontIds) QFontDatabase::removeApplicationFont(id);
}

std::filesystem::path ShippedFonts::DefaultFolder() {
    return platform::ExecutableFolder() / "Font";
}

}  // namespace deskmate::hfedit
