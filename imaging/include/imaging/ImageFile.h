#pragma once
// One entry for every sheet file the programs write: the image window's three save commands and
// deskmate-scan go through it, so a format is written the same way wherever it is asked for.

#include <QImage>
#include <QString>

#include "imaging/PdfWriter.h"

namespace deskmate::imaging {

enum class ImageFileFormat { Jpeg, Png, Pdf };

// Writes `image` to `path` in `format`; `pdf` is used for PDF only.
WriteResult WriteImageFile(const QString& path, ImageFileFormat format, const QImage& image,
                           const PdfWriteOptions& pdf = {}, QString* error = nullptr);

}  // namespace deskmate::imaging
