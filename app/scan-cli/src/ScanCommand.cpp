#include "ScanCommand.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "BoardProbe.h"
#include "ScanOptions.h"
#include "image/TwainClient.h"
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
    // (the probe and the data source's scan) and takes it back when told, or after we end.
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

    image::TwainClient twain;
    if (twain.Initialise() != image::kScanDone) {
        return Fail(kExitScannerFailed,
                    QStringLiteral("the TWAIN source manager cannot be loaded"));
    }
    QImage scanned;
    twain.SetAfterScan([&](const QImage& delivered) { scanned = imaging::ToRgb24(delivered); });
    TerminalProgress progress(!options->quiet && isatty(STDERR_FILENO) == 1);
    const int result = twain.Acquire(sourceText);
    progress.Finish();
    const QStringList messages = SourceMessages();
    switch (result) {
        case image::kScanDone:
            break;
        case image::kScanNoSource:
            return Fail(kExitScannerFailed,
                        QStringLiteral("no TWAIN data source named \"%1\" is installed")
                            .arg(QLatin1String(sourceText)));
        default:
            return Fail(kExitScannerFailed,
                        QStringLiteral("the data source \"%1\" failed (TWAIN condition %2)")
                            .arg(QString::fromStdString(twain.SourceName()))
                            .arg(twain.ScanErrorCode()));
    }
    if (scanned.isNull()) {
        // Nothing delivered: either the board went away or it would not scan. Only the board
        // being there or not tells which; the data source's own words say why it stopped.
        const QString why = messages.isEmpty() ? QString() : ": " + messages.join("; ");
        if (!ProbeBoard(kRecheckWait, kReplyWait).reachable) {
            return Fail(kExitRemoved, "the board was removed during the scan" + why);
        }
        return Fail(kExitNotScanned, "the board did not scan" + why);
    }

    // The image window's writers: the file is put in place only once complete, so a failure
    // half-way leaves neither a partial picture nor a damaged earlier file of the same name.
    // A PDF page stands upright for a sheet taller than wide.
    imaging::PdfWriteOptions pdf;
    pdf.portrait = scanned.height() > scanned.width();
    QString reason;
    pdf.libraryError = [&reason](unsigned long errorNo, unsigned long detailNo) {
        reason = QString::asprintf("PDF error %04lX, detail %lu", errorNo, detailNo);
    };
    const imaging::PixelDensity density = imaging::ScannedDensity(
        board.dotsPerInch, board.sheetWidth, QSizeF(scanned.size()), scanned.size());
    if (imaging::WriteImageFile(path, *format, scanned, pdf, &reason, density) !=
        imaging::WriteResult::Written) {
        return Fail(kExitCannotWrite, QStringLiteral("cannot write %1: %2").arg(path, reason));
    }
    std::printf("%s\n", qPrintable(QFileInfo(path).absoluteFilePath()));
    return kExitWritten;
}

}  // namespace deskmate::scancli
