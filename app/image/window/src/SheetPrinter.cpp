/*
 * Prints images one per landscape page, each scaled to fit inside a fixed margin and centred.
 * ConfigurePrinter sets the printer name, orientation and copy count, which take effect when
 * PrintSheets opens the painter.
 */
#include "imagewin/SheetPrinter.h"

#include <QPainter>
#include <QPrinter>

namespace deskmate::imagewin {

void ConfigurePrinter(QPrinter& printer, const PrintJob& job) {
    if (!job.printerName.isEmpty()) printer.setPrinterName(job.printerName);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(job.copies);
    printer.setCollateCopies(false);
    printer.setDocName(QString::fromLatin1(kPrintJobName));
}

QRect PrintTarget(QSize page, QSize image) {
    const QRect area(kPrintMargin, kPrintMargin, page.width() - 2 * kPrintMargin,
                     page.height() - 2 * kPrintMargin);
    // A page no larger than both margins, or an empty image, yields an empty rectangle, which
    // PrintSheets skips.
    if (area.isEmpty() || image.isEmpty()) return {};
    // A 2000x1000 image in a 1000x800 area fits to 1000x500 and is placed 150 rows down from the
    // area's top.
    const QSize fitted = image.scaled(area.size(), Qt::KeepAspectRatio);
    return {area.left() + (area.width() - fitted.width()) / 2,
            area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

bool PrintSheet(QPrinter& printer, const QImage& image) {
    return PrintSheets(printer, std::span<const QImage>(&image, 1));
}

bool PrintSheets(QPrinter& printer, std::span<const QImage> images) {
    if (images.empty()) return false;
    for (const QImage& image : images) {
        // Any null image aborts before a page is started.
        if (image.isNull()) return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Each page after the first starts a new sheet; if that fails, the painter is ended and
        // false is returned.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        const QRect target = PrintTarget(page, images[i].size());
        if (!target.isEmpty()) painter.drawImage(target, images[i]);
    }
    return painter.end();
}

}  // namespace deskmate::imagewin
