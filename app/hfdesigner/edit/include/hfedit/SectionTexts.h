#pragma once
// The designer's and the text dialog's texts: their own sections of the application's
// Vantor_dm.ini (sections "FormHF" and "StringDialog"), read when a window asks. As these
// windows have always read them, a missing text reads as "0" and a missing switch as false.

#include <QString>
#include <filesystem>
#include <string>

#include "platform/ProfileFile.h"

namespace deskmate::hfedit {

class SectionTexts {
  public:
    // `file` is the Vantor_dm.ini the application's texts come from; `section` the default
    // section of Text() and Switch().
    SectionTexts(const std::filesystem::path& file, std::string section);
    // The application's own texts file (settings::ConfigTextsFile()).
    explicit SectionTexts(std::string section);

    QString Text(const char* key) const;
    QString Text(const char* section, const char* key) const;
    bool Switch(const char* key) const;
    int Number(const char* section, const char* key) const;

  private:
    platform::ProfileFile m_file;
    std::string m_section;
};

// A menu caption without its leading "&" (the accelerator mark).
QString WithoutAccelerator(QString caption);

// A file dialog filter as the ini files write it ("Text|*.a;*.b|Other|*.c") in the form of
// Qt's file dialogs ("Text (*.a *.b);;Other (*.c)").
QString QtFileFilter(const QString& filter);

}  // namespace deskmate::hfedit
