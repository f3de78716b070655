#pragma once
// Printing the sheet through Qt Print Support: the job's settings (landscape, the copies chosen,
// collation off, the job name "Lumaslate") and the drawing inside a 100-unit margin. No widgets.

#include <QImage>
#include <QRect>
#include <QString>
#include <span>

class QPrinter;

namespace deskmate::imagewin {

inline constexpr char kPrintJobName[] = "Lumaslate";
// The margin around the drawn sheet, in the printer's device units, on every side.
inline constexpr int kPrintMargin = 100;

struct PrintJob {
    QString printerName;  // empty: the printer already set on the QPrinter
    int copies = 1;
};

// Sets `printer` up for `job`: landscape, copies, collation off, the job name.
void ConfigurePrinter(QPrinter& printer, const PrintJob& job);

// Where an image of `image` size goes on a page of `page` device units: inside the margins,
// as large as fits with the sheet's proportion kept, centred.
QRect PrintTarget(QSize page, QSize image);

// Prints `image` on one page of `printer`. False when the document or page could not be started
// (nothing is drawn then).
bool PrintSheet(QPrinter& printer, const QImage& image);
// Prints `images` in order, each on a page of its own laid out as PrintSheet lays out its one,
// in one job. False when there is nothing to print, a null image among them, or the document or
// a page could not be started.
bool PrintSheets(QPrinter& printer, std::span<const QImage> images);

}  // namespace deskmate::imagewin
