#pragma once
// The configuration record's texts and font as the windows use them.

#include <QFont>
#include <QString>
#include <string>

namespace deskmate::settings {

// A text of the record (UTF-8) as shown.
inline QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The interface font of every window: Mode_Font at Mode_Font_Size points. The character set is
// a Windows notion; Qt picks glyphs per character, so Shift-JIS (128) needs nothing further.
QFont ConfigFont();

}  // namespace deskmate::settings
