#pragma once
// One entry for every sheet file the programs write: the image window's three save commands and
// deskmate-scan go through it, so a format is written the same way wherever it is asked for.

#include <QImage>
#include <QString>

#include "imaging/PdfWriter.h"
#include "imaging/PixelDensity.h"

namespace deskmate::imaging {

enum class ImageFileFormat { Jpeg, Png, Pdf };

// Writes `image` to `path` in `format`; `pdf` is used for PDF only, `density` for JPEG and PNG
// (the PDF page is laid out on A4 whatever the sheet's density).
WriteResult WriteImageFile(const QString& path, ImageFileFormat format, const QImage& image,
                           const PdfWriteOptions& pdf = {}, QString* error = nullptr,
                           PixelDensity density = {});

// Where page `page` of several goes when they are written as JPEG or PNG, one file a page: the
// page number joins the name before its extension ("R-35_261214_01.PNG" gives
// "R-35_261214_01-2.PNG", "meeting.png" gives "meeting-2.png").
QString PagePath(const QString& path, int page);

}  // namespace deskmate::imaging
