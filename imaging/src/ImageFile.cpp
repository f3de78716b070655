/*
 * Sends an image to the JPEG, PNG or PDF writer that its format selects, and builds the file name
 * for one page of a multi-page output.
 */
#include "imaging/ImageFile.h"

#include "imaging/JpegWriter.h"
#include "imaging/PngWriter.h"

namespace deskmate::imaging {

WriteResult WriteImageFile(const QString& path, ImageFileFormat format, const QImage& image,
                           const PdfWriteOptions& pdf, QString* error, PixelDensity density) {
    switch (format) {
        case ImageFileFormat::Jpeg:
            return WriteJpeg(path, image, error, density) ? WriteResult::Written
                                                          : WriteResult::Failed;
        case ImageFileFormat::Png:
            return WritePng(path, image, error, density) ? WriteResult::Written
                                                         : WriteResult::Failed;
        case ImageFileFormat::Pdf:
            return WritePdf(path, image, pdf, error);
    }
    // Reached only for a format value outside the listed cases.
    return WriteResult::Failed;
}

QString PagePath(const QString& path, int page) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash and not as the name's first character: "scan/out.jpg"
    // with page 2 gives "scan/out-2.jpg", while "scan/.cfg" gives "scan/.cfg-2".
    const qsizetype cut = dot > slash + 1 ? dot : path.size();
    return path.left(cut) + QLatin1Char('-') + QString::number(page) + path.mid(cut);
}

}  // namespace deskmate::imaging
