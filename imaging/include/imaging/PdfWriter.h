#pragma once
// The A4 PDF of a sheet, or of several sheets a page each, through libharu: each image drawn at
// a whole-percent scale, centred on a landscape page (portrait for a V-8 standing upright), every
// stream compressed.
//
// Threads: the caller's. The row callback runs after each row of the pixel copy so that a
// progress dialog can step and its Cancel be seen within a row.

#include <QImage>
#include <QString>
#include <functional>
#include <span>

namespace deskmate::imaging {

// A4 in the whole points the layout works in.
inline constexpr int kA4Long = 842;
inline constexpr int kA4Short = 595;

struct PdfPageLayout {
    int pageWidth = 0;
    int pageHeight = 0;
    int scalePercent = 0;  // the smaller of the two whole-percent fits
    int x = 0;             // lower-left corner of the drawn image, in points
    int y = 0;
    int width = 0;  // drawn size, in points
    int height = 0;
};

// Where an image of `width` x `height` pixels goes on the page. Every step truncates toward zero.
PdfPageLayout LayoutPdfPage(int width, int height, bool portrait);

enum class WriteResult { Written, Cancelled, Failed };

struct PdfWriteOptions {
    bool portrait = false;
    // After row `row` (0-based, counted on over the pages of a multi-page document) of the pixel
    // copy; returning false cancels: nothing is written.
    std::function<bool(int row)> afterRow;
    // A libharu error: its error number and detail number. Called once, for the first one.
    std::function<void(unsigned long errorNo, unsigned long detailNo)> libraryError;
};

// Writes `image` as a one-page PDF to `path` through platform::FileWriter. Failed also covers a
// file that could not be written (`error` then holds the system's reason).
WriteResult WritePdf(const QString& path, const QImage& image, const PdfWriteOptions& options,
                     QString* error = nullptr);
// The same with one page per image, in order, each laid out as WritePdf lays out its one page
// (an R-35's pages in one document). No image, or a null one, fails.
WriteResult WritePdfPages(const QString& path, std::span<const QImage> images,
                          const PdfWriteOptions& options, QString* error = nullptr);

}  // namespace deskmate::imaging
