#pragma once
// The names sheets are saved under: the board's model name, the date and a two-digit counter
// ("R-30_250131_01.JPG"), the save dialog's file types, and how the name in the dialog follows
// a new type or a new folder while the dialog is open. No widgets.

#include <QDate>
#include <QString>
#include <QStringList>

#include "imaging/ImageFile.h"

namespace deskmate::imagewin {

using imaging::ImageFileFormat;

// The dialog's types in order; filter index n (1-based) is the n-th.
QStringList SaveFilters();
int FilterIndex(ImageFileFormat format);
// 1 JPEG, 2 PNG, 3 PDF; anything else JPEG.
ImageFileFormat FormatOfFilterIndex(int index);
// The board's file-type setting: 0 JPEG, 1 PNG, 2 PDF, anything else JPEG.
ImageFileFormat FormatOfBoardFileType(int fileType);
// ".JPG", ".PNG" or ".PDF".
QString Extension(ImageFileFormat format);

// The first name prefix_yymmdd_NN.EXT, NN = 01, 02, ... (no upper bound), that no file in
// `folder` bears once its name is upper-cased, nor the first page of several saved under it
// (PagePath); folders inside `folder` do not count. The prefix
// is the first four characters of `modelName`.
QString GenerateName(const QString& folder, ImageFileFormat format, const QString& modelName,
                     QDate date);

// The part of a generated name that tells it is still the generated one: its first ten
// characters.
QString NameStem(const QString& generatedName);

// What the dialog's name field becomes when the type changes to `format`: a name still holding
// `stem` is generated anew for `folder`; a name of the user's keeps its stem with the new
// extension in place of the text after its last "." (or appended when it has none).
QString NameForNewType(const QString& name, const QString& stem, const QString& folder,
                       ImageFileFormat format, const QString& modelName, QDate date);

// What the name field becomes when the dialog moves to `folder`: a name still holding `stem`
// is generated anew there; the user's own name stays.
QString NameForNewFolder(const QString& name, const QString& stem, const QString& folder,
                         ImageFileFormat format, const QString& modelName, QDate date);

// What a name confirmed in the save dialog is written as. What the user typed wins over the
// type list: a known extension (.jpg, .jpeg, .png, .pdf in any case) picks the format and the
// name stays exactly as typed; a name without one gets the listed type's extension (".jpg",
// ".png", ".pdf") appended and is written in that type.
struct SaveTarget {
    QString path;
    ImageFileFormat format = ImageFileFormat::Jpeg;

    bool operator==(const SaveTarget&) const = default;
};
SaveTarget SettleSaveTarget(const QString& path, ImageFileFormat listed);

// The numbered name of one page of several saved a file each, as deskmate-scan numbers them.
using imaging::PagePath;

}  // namespace deskmate::imagewin
