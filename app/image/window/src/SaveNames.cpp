/*
 * Builds the names and types the save dialog offers. These are the filter list and its 1-based
 * indices, upper-case extensions, and a generated name made of a model prefix, the date and a
 * two-digit counter. Also settles the final path and format from what the user typed. The dialog
 * callbacks regenerate a name only while it still contains the generated stem.
 */
#include "imagewin/SaveNames.h"

#include <QDir>
#include <QSet>

namespace deskmate::imagewin {

namespace {

// Characters kept from the model name; the stem is the first kStemLength characters of a generated
// name.
constexpr int kPrefixLength = 4;
constexpr int kStemLength = 10;

bool HoldsStem(const QString& name, const QString& stem) {
    return !stem.isEmpty() && name.contains(stem);
}

}  // namespace

QStringList SaveFilters() {
    return {QStringLiteral("JPEG File (*.jpg)"), QStringLiteral("PNG File (*.png)"),
            QStringLiteral("PDF File (*.pdf)")};
}

// Indices are 1-based to match SaveFilters' order, with JPEG at 1.
int FilterIndex(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::Png:
            return 2;
        case ImageFileFormat::Pdf:
            return 3;
        case ImageFileFormat::Jpeg:
            break;
    }
    return 1;
}

ImageFileFormat FormatOfFilterIndex(int index) {
    return index == 2   ? ImageFileFormat::Png
           : index == 3 ? ImageFileFormat::Pdf
                        : ImageFileFormat::Jpeg;
}

// A board file type counts from 0, so type 0 is JPEG, 1 is PNG and 2 is PDF.
ImageFileFormat FormatOfBoardFileType(int fileType) {
    return FormatOfFilterIndex(fileType + 1);
}

QString Extension(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::Png:
            return QStringLiteral(".PNG");
        case ImageFileFormat::Pdf:
            return QStringLiteral(".PDF");
        case ImageFileFormat::Jpeg:
            break;
    }
    return QStringLiteral(".JPG");
}

QString GenerateName(const QString& folder, ImageFileFormat format, const QString& modelName,
                     QDate date) {
    const QString extension = Extension(format);
    // The files of this type already there, matched without regard to case as the folder's
    // pattern always was, and compared upper-cased.
    QSet<QString> taken;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*") + extension},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files) taken.insert(file.toUpper());
    // A model named ABCDEF gives the head ABCD_ followed by six date digits and an underscore, so
    // the first candidate ends in _01 and the extension.
    const QString head = modelName.left(kPrefixLength) + QStringLiteral("_") +
                         date.toString(QStringLiteral("yyMMdd_"));
    // The loop ends at the first number that is free both as a plain name and as page 1's path;
    // numbers past 99 simply grow to three digits.
    for (int n = 1;; ++n) {
        const QString candidate =
            head + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + extension;
        // Pages saved one file each under a name keep that name from being generated again,
        // or the next run's pages would replace them without a question.
        if (!taken.contains(candidate.toUpper()) &&
            !taken.contains(PagePath(candidate, 1).toUpper())) {
            return candidate;
        }
    }
}

QString NameStem(const QString& generatedName) {
    return generatedName.left(kStemLength);
}

QString NameForNewType(const QString& name, const QString& stem, const QString& folder,
                       ImageFileFormat format, const QString& modelName, QDate date) {
    // A name that still holds the stem is regenerated; an edited name keeps its base, so
    // report.jpg becomes report.PNG.
    if (HoldsStem(name, stem)) return GenerateName(folder, format, modelName, date);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + Extension(format);
}

QString NameForNewFolder(const QString& name, const QString& stem, const QString& folder,
                         ImageFileFormat format, const QString& modelName, QDate date) {
    if (HoldsStem(name, stem)) return GenerateName(folder, format, modelName, date);
    return name;
}

SaveTarget SettleSaveTarget(const QString& path, ImageFileFormat listed) {
    // Only the last part of the path holds the extension: "shots.png/board" has none.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash) {
        // The comparison ignores case, so .JPEG and .Jpg both count as JPEG.
        const QString typed = path.mid(dot + 1).toLower();
        if (typed == QStringLiteral("jpg") || typed == QStringLiteral("jpeg"))
            return {path, ImageFileFormat::Jpeg};
        if (typed == QStringLiteral("png")) return {path, ImageFileFormat::Png};
        if (typed == QStringLiteral("pdf")) return {path, ImageFileFormat::Pdf};
    }
    // An unknown or missing extension gets the listed format's extension in lower case: notes with
    // PNG listed gives notes.png, and notes.txt gives notes.txt.png.
    return {path + Extension(listed).toLower(), listed};
}

}  // namespace deskmate::imagewin
