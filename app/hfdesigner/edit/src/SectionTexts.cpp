/*
 * Reads captions, switches and numbers from a section of a texts file, by default the
 * application's configured texts file, and turns stored caption and filter strings into the forms
 * Qt widgets take.
 */
#include "hfedit/SectionTexts.h"

#include <QStringList>

#include "settings/AppConfig.h"

namespace deskmate::hfedit {

SectionTexts::SectionTexts(const std::filesystem::path& file, std::string section)
    : m_file(file), m_section(std::move(section)) {}

SectionTexts::SectionTexts(std::string section)
    : SectionTexts(settings::ConfigTextsFile(), std::move(section)) {}

QString SectionTexts::Text(const char* key) const {
    return Text(m_section.c_str(), key);
}

QString SectionTexts::Text(const char* section, const char* key) const {
    // A missing key reads as "0" rather than as an empty caption.
    return QString::fromStdString(m_file.ReadString(section, key, "0"));
}

bool SectionTexts::Switch(const char* key) const {
    return m_file.ReadBool(m_section, key, false);
}

// Missing switches read as false and missing numbers as 0.
int SectionTexts::Number(const char* section, const char* key) const {
    return m_file.ReadInteger(section, key, 0);
}

QString WithoutAccelerator(QString caption) {
    // Only one leading '&' is removed: "&&Save" becomes "&Save", and any '&' further in stays.
    if (caption.startsWith(QLatin1Char('&'))) caption.remove(0, 1);
    return caption;
}

// Turns "Name|*.a;*.b|Other|*.c" into "Name (*.a *.b);;Other (*.c)"; a trailing name with no
// pattern part after it is dropped.
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        // A name that shows its patterns already keeps them once.
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        // "Images (*.bmp)" becomes "Images" before the patterns are added back; a '(' at the very
        // start is kept.
        if (paren > 0) name = name.left(paren).trimmed();
        entries << QStringLiteral("%1 (%2)").arg(name, patterns.trimmed());
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace deskmate::hfedit
