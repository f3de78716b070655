/*
 * Turns the command-line words into ScanOptions, then picks the image format and the output file.
 * ParseScanOptions runs first and only collects words. ChooseFormat and ChooseOutputPath then read
 * its result, and the path's extension follows the chosen format.
 */
#include "ScanOptions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace deskmate::scancli {

std::optional<ScanOptions> ParseScanOptions(const QStringList& arguments, QString* error) {
    ScanOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Takes the next word as the option's value by advancing the caller's index, whatever it
        // looks like, so "-o --quiet" writes to a file named "--quiet".
        auto value = [&](const char* name) -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(QLatin1String(name));
                return std::nullopt;
            }
            return arguments[++i];
        };
        // Parsing goes on after -h, so a later unknown option still fails. A repeated option keeps
        // its last value.
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--all-pages") {
            options.allPages = true;
        } else if (arg == "-o" || arg == "--output") {
            const auto v = value("--output");
            if (!v) return std::nullopt;
            options.output = *v;
        } else if (arg.startsWith("--output=")) {
            // Both "--output=" and "--format=" are nine characters, so mid(9) is the text after
            // the equals sign.
            options.output = arg.mid(9);
        } else if (arg == "--format") {
            const auto v = value("--format");
            if (!v) return std::nullopt;
            options.format = *v;
        } else if (arg.startsWith("--format=")) {
            options.format = arg.mid(9);
        } else {
            *error = QStringLiteral("unknown option '%1'").arg(arg);
            return std::nullopt;
        }
    }
    // A literal -o whose value was empty, as in -o "", is refused here instead of falling back to
    // a generated name.
    if (options.output.isEmpty() && arguments.contains("-o")) {
        *error = QStringLiteral("--output needs a file name");
        return std::nullopt;
    }
    return options;
}

std::optional<ImageFormat> ChooseFormat(const ScanOptions& options, QString* error) {
    QString name = options.format.toLower();
    // --format wins over the extension. An output "page.JPEG" with no --format gives "jpeg" and so
    // Jpeg. An output with no extension gives PNG. "page.tiff" gives the unknown-format error.
    if (name.isEmpty() && !options.output.isEmpty()) {
        name = QFileInfo(options.output).suffix().toLower();
        if (name.isEmpty()) name = QStringLiteral("png");
    }
    if (name.isEmpty() || name == "png") return ImageFormat::Png;
    if (name == "jpg" || name == "jpeg") return ImageFormat::Jpeg;
    if (name == "pdf") return ImageFormat::Pdf;
    *error = QStringLiteral("unknown format '%1' (png, jpeg or pdf are written)").arg(name);
    return std::nullopt;
}

QString ChooseOutputPath(const ScanOptions& options, ImageFormat format) {
    if (!options.output.isEmpty()) return options.output;
    QString folder;
    // Pictures is used when it exists as a folder, else Documents, else the home folder.
    for (auto location : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
        const QString candidate = QStandardPaths::writableLocation(location);
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString stem =
        QStringLiteral("scan-") + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    const QString extension = format == ImageFormat::Jpeg  ? QStringLiteral(".jpg")
                              : format == ImageFormat::Pdf ? QStringLiteral(".pdf")
                                                           : QStringLiteral(".png");
    QString path = QDir(folder).filePath(stem + extension);
    // When the name is taken, numbering starts at 2, so scan-STAMP.png is followed by
    // scan-STAMP-2.png, then scan-STAMP-3.png, until a free name is found.
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = QDir(folder).filePath(QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(extension));
    }
    return path;
}

// The exit codes listed here match the ExitCode values in ScanCommand.h, so a change to one needs
// the same change to the other.
QString UsageText() {
    return QStringLiteral(
        "Usage: deskmate-scan [-o FILE] [--format png|jpeg|pdf] [--all-pages] [-q]\n"
        "Scans the sheet on the connected copy board and writes it as an image.\n"
        "  -o, --output FILE  where to write (default: scan-DATE-TIME.png in your Pictures\n"
        "                     folder, else Documents); the path written is printed\n"
        "  --format NAME      png, jpeg (quality 75) or pdf (one A4 page); default: from the\n"
        "                     file's extension, else png\n"
        "  --all-pages        R-35: pages 1 to 4, the sheet walked from page to page and back\n"
        "                     to where it stood; one PDF of a page each, or numbered image\n"
        "                     files (FILE-1.png ... FILE-4.png); the paths written are printed\n"
        "  -q, --quiet        no progress on the terminal\n"
        "Exit codes: 0 written, 1 bad command line, 2 no board, 3 the board did not scan\n"
        "(busy, or in firmware-update mode), 4 the board was removed during the scan,\n"
        "5 the file could not be written, 6 the scanner software failed.\n");
}

}  // namespace deskmate::scancli
