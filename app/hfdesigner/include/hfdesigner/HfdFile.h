#pragma once
// Writing and reading header/footer files (".hfd"): the header record and the two strip blocks
// the board receives (the first 294912 bytes), then the items section the designer reads back.
// Nothing here throws; failures come back in the result with a message for the user.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hfdesigner/HfDocument.h"

namespace deskmate::hfdesigner {

struct HfdResult {
    bool ok = true;
    std::string error;          // what went wrong, for the user
    std::size_t itemsRead = 0;  // ReadHfdItems: items appended to the document
};

// The whole file for `document`. Sets every item's ImageLeft, ImageTop, ImageWidth and
// ImageHeight from its screen bounds, as the written file holds them.
std::vector<std::uint8_t> BuildHfdFile(HfDocument& document);

// Writes the file for `document` to `path` (created or replaced). The old file stays intact
// until the new one is complete.
HfdResult WriteHfdFile(HfDocument& document, const QString& path);

// Appends one item per record of the file's items section (from offset 294912) to `document`:
// screen bounds from the dots, pictures shown stretched, date samples redrawn when a GUI
// application runs; items of zero width and height are dropped. A file shorter than 294912
// bytes has no items. On a damaged record reading stops with an error and the items before it
// stay in the document. The header record and pixel blocks are not looked at. A file larger
// than kMaxHfdFileBytes is refused unread.
HfdResult ReadHfdItems(HfDocument& document, const QString& path);
// The same for a file already in memory.
HfdResult ReadHfdItems(HfDocument& document, std::span<const std::uint8_t> file);

}  // namespace deskmate::hfdesigner
