#pragma once
// The fonts the application ships in its font folder ("Font" beside the program): their face
// names for the text dialog's list, and the registration, for as long as this object lives, of
// those the desktop does not have already. GUI thread; needs a QGuiApplication.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace deskmate::hfedit {

// A font file larger than this is not read (the largest shipped collection is a few MiB).
inline constexpr std::uintmax_t kMaxFontFileBytes = 64 * 1024 * 1024;

struct FontFile {
    std::string fileName;
    std::vector<std::string> faces;
    // The same faces named in the other language (US English / Japanese), where they have one.
    std::vector<std::string> otherFaces;
};

// The usable font files ("*.tt?", any case) of `folder`, sorted by name, each with its faces.
// Unreadable, oversized or nameless files are left out; a missing folder gives none.
std::vector<FontFile> ScanFontFolder(const std::filesystem::path& folder,
                                     std::uint16_t preferredLanguage);

class ShippedFonts {
  public:
    // Scans `folder` and registers every file whose first face no family the desktop offers
    // contains, under either language's name.
    ShippedFonts(const std::filesystem::path& folder, std::uint16_t preferredLanguage);
    ~ShippedFonts();
    ShippedFonts(const ShippedFonts&) = delete;
    ShippedFonts& operator=(const ShippedFonts&) = delete;

    // Every face, in file order.
    const QStringList& Faces() const { return m_faces; }
    // The family the desktop's font database knows `face` by (it may list a font under its
    // other language's name); `face` itself when it is not one of ours.
    QString FamilyOf(const QString& face) const;
    // File names registered by this object.
    const QStringList& Registered() const { return m_registeredFiles; }

    // The application's folder: "Font" beside the executable.
    static std::filesystem::path DefaultFolder();

  private:
    QStringList m_faces;
    QStringList m_families;  // beside m_faces
    QStringList m_registeredFiles;
    std::vector<int> m_fontIds;
};

}  // namespace deskmate::hfedit
