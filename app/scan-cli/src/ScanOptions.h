#pragma once
// deskmate-scan's command line and where its picture goes.

#include <QString>
#include <QStringList>
#include <optional>

#include "imaging/ImageFile.h"

namespace deskmate::scancli {

using ImageFormat = imaging::ImageFileFormat;

struct ScanOptions {
    QString output;  // -o / --output; empty: a generated name
    QString format;  // --format; empty: from the output's extension, else PNG
    bool help = false;
    bool quiet = false;     // -q: no progress even on a terminal
    bool allPages = false;  // --all-pages: an R-35's pages 1 to 4 in one run
};

// Parses the arguments after the program name; nullopt with `error` set on a bad line.
std::optional<ScanOptions> ParseScanOptions(const QStringList& arguments, QString* error);

// The format named by --format, or by the output's extension (none: PNG): png, jpg/jpeg, pdf.
std::optional<ImageFormat> ChooseFormat(const ScanOptions& options, QString* error);

// The file to write: the output as given, or "scan-YYYYMMDD-HHMMSS.<png|jpg|pdf>" in the user's
// Pictures folder (Documents, then home, when that does not exist), numbered when the name is
// taken.
QString ChooseOutputPath(const ScanOptions& options, ImageFormat format = ImageFormat::Png);

QString UsageText();

}  // namespace deskmate::scancli
