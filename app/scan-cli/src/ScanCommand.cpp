#include "ScanCommand.h"

#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "BoardProbe.h"
#include "PageWalk.h"
#include "ScanOptions.h"
#include "image/TwainClient.h"
#include "imaging/ImageFile.h"
#include "imaging/Rgb24.h"
#include "platform/BoardLoan.h"

namespace deskmate::scancli {
namespace {

using namespace std::chrono_literals;

// A board that was just plugged in takes a moment to attach; the data sources wait 5 s too.
constexpr auto kAttachWait = 5000ms;
constexpr auto kReplyWait = 3000ms;
// After a scan that delivered nothing: a board still there attaches at once.
constexpr auto kRecheckWait = 2000ms;
// One page's walk: the sheet passes a page in about two seconds; four pages from the far end.
constexpr auto kPageWalkLimit = 30000ms;

int Fail(int code, const QString& line) {
    std::fprintf(stderr, "deskmate-scan: %s\n", qPrintable(line));
    return code;
}

// What the data source told its user while it ended (its message boxes stay after it closes).
QStringList SourceMessages() {
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            texts << box->text();
            box->close();
        }
    }
    return texts;
}

// The data source's own progress bar, read while the acquisition runs.
class TerminalProgress {
  public:
    explicit TerminalProgress(bool enabled) : m_enabled(enabled) {
        if (!m_enabled) return;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Show(); });
        m_timer.start(200);
    }
    ~TerminalProgress() { Finish(); }
    void Finish() {
        m_timer.stop();
        if (m_shown) std::fputs("\n", stderr);
        m_shown = false;
    }

  private:
    void Show() {
        int percent = -1;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != "TWAIN Acquisition" || !widget->isVisible()) continue;
            if (auto* bar = widget->findChild<QProgressBar*>(); bar && bar->maximum() > 0) {
                percent = 100 * (bar->value() - bar->minimum()) /
                          std::max(1, bar->maximum() - bar->minimum());
            }
        }
        if (percent > 0) {
            std::fprintf(stderr, "\rScanning: %3d%%", percent);
        } else {
            std::fprintf(stderr, "\rWaiting for the board... %c", "|/-\\"[m_tick++ % 4]);
        }
        std::fflush(stderr);
        m_shown = true;
    }

    bool m_enabled;
    bool m_shown = false;
    int m_tick = 0;
    QTimer m_timer;
};

bool IsR35(const std::string& modelName) {
    return modelName.rfind("R-35", 0) == 0;
}

struct SheetScan {
    int exitCode = kExitWritten;
    QString failure;  // the line to print when exitCode says the scan failed
    QImage image;     // as the data source delivered it (its own depth)
};

// One acquisition through the data source, and what a failure means for the user. `delivered`,
// when given, is called with the image the moment it arrives, while the source is still open.
SheetScan AcquireSheet(image::TwainClient& twain, const char* sourceText, bool progressWanted,
                       const std::function<void(const QImage&)>& delivered = {}) {
    SheetScan sheet;
    QImage scanned;
    twain.SetAfterScan([&](const QImage& image) {
        scanned = image;
        if (delivered) delivered(image);
    });
    TerminalProgress progress(progressWanted && isatty(STDERR_FILENO) == 1);
    const int result = twain.Acquire(sourceText);
    progress.Finish();
    const QStringList messages = SourceMessages();
    switch (result) {
        case image::kScanDone:
            break;
        case image::kScanNoSource:
            return {kExitScannerFailed,
                    QStringLiteral("no TWAIN data source named \"%1\" is installed")
                        .arg(QLatin1String(sourceText)),
                    {}};
        default:
            return {kExitScannerFailed,
                    QStringLiteral("the data source \"%1\" failed (TWAIN condition %2)")
                        .arg(QString::fromStdString(twain.SourceName()))
                        .arg(twain.ScanErrorCode()),
                    {}};
    }
    if (scanned.isNull()) {
        // Nothing delivered: either the board went away or it would not scan. Only the board
        // being there or not tells which; the data source's own words say why it stopped.
        const QString why = messages.isEmpty() ? QString() : ": " + messages.join("; ");
        if (!ProbeBoard(kRecheckWait, kReplyWait).reachable)
            return {kExitRemoved, "the board was removed during the scan" + why, {}};
        return {kExitNotScanned, "the board did not scan" + why, {}};
    }
    sheet.image = scanned;
    return sheet;
}

// The image window's writers: a file is put in place only once complete, so a failure half-way
// leaves neither a partial picture nor a damaged earlier file of the same name. A PDF page
// stands upright for a sheet taller than wide. Several sheets make one PDF of a page each, or
// numbered image files.
int WriteSheets(const QString& path, ImageFormat format, const std::vector<QImage>& sheets,
                const ProbeResult& board, QStringList* written = nullptr) {
    imaging::PdfWriteOptions pdf;
    pdf.portrait = sheets.front().height() > sheets.front().width();
    QString reason;
    pdf.libraryError = [&reason](unsigned long errorNo, unsigned long detailNo) {
        reason = QString::asprintf("PDF error %04lX, detail %lu", errorNo, detailNo);
    };
    if (format == ImageFormat::Pdf) {
        if (imaging::WritePdfPages(path, sheets, pdf, &reason) != imaging::WriteResult::Written)
            return Fail(kExitCannotWrite, QStringLiteral("cannot write %1: %2").arg(path, reason));
        if (written) *written << path;
        return kExitWritten;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QString file = sheets.size() == 1 && !written
                                 ? path
                                 : imaging::PagePath(path, static_cast<int>(i) + 1);
        const imaging::PixelDensity density = imaging::ScannedDensity(
            board.dotsPerInch, board.sheetWidth, QSizeF(sheets[i].size()), sheets[i].size());
        if (imaging::WriteImageFile(file, format, sheets[i], pdf, &reason, density) !=
            imaging::WriteResult::Written) {
            return Fail(kExitCannotWrite, QStringLiteral("cannot write %1: %2").arg(file, reason));
        }
        if (written) *written << file;
    }
    return kExitWritten;
}

// Pages 1 to 4 of an R-35, the sheet walked between them and home afterwards. Whatever was
// scanned before a failure is written all the same; the failure names its page.
int ScanAllPages(image::TwainClient& twain, const char* sourceText, ImageFormat format,
                 const QString& path, bool progressWanted, const ProbeResult& board) {
    using End = WalkResult::End;
    client::PageTour tour;
    std::vector<QImage> sheets;
    int failureCode = kExitWritten;
    QString failure;
    for (;;) {
        const WalkResult walk = WalkTour(tour, kAttachWait, kPageWalkLimit);
        if (walk.end == End::Finished) break;
        if (walk.end != End::AtPage) {
            const int page = tour.Homeward() ? 0 : tour.TargetPage();
            QString what;
            switch (walk.end) {
                case End::BoardError:
                    what = QStringLiteral("the board reports error %1").arg(walk.error);
                    failureCode = kExitNotScanned;
                    break;
                case End::TimedOut:
                    what = QStringLiteral("the sheet did not move to the page");
                    failureCode = kExitNotScanned;
                    break;
                default:
                    what = QStringLiteral("the board was removed");
                    failureCode = kExitRemoved;
                    break;
            }
            // A failure on the way home leaves every page scanned; it is still said.
            if (failure.isEmpty()) {
                failure = page > 0 ? QStringLiteral("page %1 failed: %2").arg(page).arg(what)
                                   : QStringLiteral("the sheet did not go back to page %1: %2")
                                         .arg(tour.HomePage())
                                         .arg(what);
            }
            break;
        }
        if (progressWanted) {
            std::fprintf(stderr, "Page %d of %d\n", walk.page, client::PageTour::kPageCount);
        }
        const SheetScan sheet = AcquireSheet(twain, sourceText, progressWanted);
        if (sheet.exitCode != kExitWritten) {
            failureCode = sheet.exitCode;
            failure = QStringLiteral("page %1 failed: %2").arg(walk.page).arg(sheet.failure);
            tour.PageFailed();
            // The board went away: no walk home.
            if (sheet.exitCode == kExitRemoved) break;
            continue;
        }
        sheets.push_back(imaging::ToRgb24(sheet.image));
        tour.PageScanned();
    }
    QStringList written;
    if (!sheets.empty()) {
        if (const int code = WriteSheets(path, format, sheets, board, &written);
            code != kExitWritten)
            return code;
    }
    for (const QString& file : written)
        std::printf("%s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
    std::fflush(stdout);
    if (failureCode != kExitWritten) {
        if (!sheets.empty()) {
            failure += QStringLiteral(" (pages 1 to %1 written)").arg(sheets.size());
        }
        return Fail(failureCode, failure);
    }
    return kExitWritten;
}

}  // namespace

int RunScan(const QStringList& arguments) {
    QString error;
    const std::optional<ScanOptions> options = ParseScanOptions(arguments, &error);
    if (!options) return Fail(kExitUsage, error + " (see --help)");
    if (options->help) {
        std::fputs(qPrintable(UsageText()), stdout);
        return kExitWritten;
    }
    const std::optional<ImageFormat> format = ChooseFormat(*options, &error);
    if (!format) return Fail(kExitUsage, error);
    const QString path = ChooseOutputPath(*options, *format);
    // Refused before the board is bothered: a scan that cannot be kept is not started.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists()) {
        return Fail(kExitCannotWrite,
                    QStringLiteral("cannot write %1: the folder %2 does not exist")
                        .arg(path, folder.filePath()));
    }
    if (!folder.isDir()) {
        return Fail(
            kExitCannotWrite,
            QStringLiteral("cannot write %1: %2 is not a folder").arg(path, folder.filePath()));
    }
    if (!folder.isWritable()) {
        return Fail(kExitCannotWrite,
                    QStringLiteral("cannot write %1: the folder %2 is not writable")
                        .arg(path, folder.filePath()));
    }

    // A running application of this user holds the board: it lends it for the whole command
    // (the probe, the page walks and the data source's scans) and takes it back when told, or
    // after we end.
    platform::BoardLoan loan;
    loan.Ask();
    // The board says what it is: the V-8 has a data source of its own, every other model the
    // R-30 series'. Asking first also tells "no board" apart from everything else at once.
    const ProbeResult board = ProbeBoard(kAttachWait, kReplyWait);
    if (!board.reachable || !board.answered) {
        return Fail(kExitNoBoard,
                    QStringLiteral("no board found (is it connected and switched on, and not in "
                                   "use by another program?)"));
    }
    if (board.updateMode) {
        return Fail(kExitNotScanned, QStringLiteral("the board is in firmware-update mode"));
    }
    const char* sourceText =
        board.modelName == "V-8" ? image::kV8SourceText : image::kR30SourceText;

    if (options->allPages && !IsR35(board.modelName)) {
        return Fail(kExitNotScanned,
                    QStringLiteral("--all-pages needs an R-35; this board (%1) has one page")
                        .arg(QString::fromStdString(board.modelName)));
    }

    image::TwainClient twain;
    if (twain.Initialise() != image::kScanDone) {
        return Fail(kExitScannerFailed,
                    QStringLiteral("the TWAIN source manager cannot be loaded"));
    }
    if (options->allPages)
        return ScanAllPages(twain, sourceText, *format, path, !options->quiet, board);
    // The sheet is converted, encoded and written on a thread of its own from the moment it is
    // delivered: the data source still holds the board's link for its settle time before it
    // lets go (100 ms), and the encoding of a sheet takes about as long.
    std::future<int> writing;
    const SheetScan sheet =
        AcquireSheet(twain, sourceText, !options->quiet, [&](const QImage& delivered) {
            writing = std::async(std::launch::async, [&path, &board, delivered, format = *format] {
                return WriteSheets(path, format, {imaging::ToRgb24(delivered)}, board);
            });
        });
    const int written = writing.valid() ? writing.get() : kExitWritten;
    if (sheet.exitCode != kExitWritten) return Fail(sheet.exitCode, sheet.failure);
    if (written != kExitWritten) return written;
    std::printf("%s\n", qPrintable(QFileInfo(path).absoluteFilePath()));
    return kExitWritten;
}

}  // namespace deskmate::scancli
