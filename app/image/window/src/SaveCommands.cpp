/*
 * Carries out the image window's save, overwrite and print commands, and remembers the last folder
 * and file format between runs in an INI file. Each command checks the busy flag and whether the
 * window holds an image. It then either asks for a target through the platform save dialog or
 * writes straight to the window's current file. SaveImage writes one flattened image, or each page
 * in turn for several pages, and records the outcome in the window's current file name. The shared
 * format goes through the host callbacks when they are set, with a local copy as fallback.
 */
#include "imagewin/SaveCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <vector>

#include "imagewin/LayeredDisplay.h"
#include "imagewin/SaveNames.h"
#include "imagewin/SheetPrinter.h"
#include "imagewin/TFormProgress.h"
#include "imagewin/TfrmImg.h"
#include "platform/ConfigFolder.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::imagewin {

using imaging::ImageFileFormat;
using settings::Config;
using settings::Text;

namespace {

// The writer's result for a failure, as the rest of the application has always counted it.
constexpr int kSaveFailed = 8;

// Keys in the memory file: the remembered folder, and the dialog filter index of the last format.
const QString kFolderKey = QStringLiteral("Save/Folder");
const QString kFormatKey = QStringLiteral("Save/Format");

// While a save or print runs the window must not close under it: the busy cursor tells its
// close query so, and a second click is not taken.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : m_busy(busy) {
        m_busy = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Runs on every exit path of the scope, so an early return still clears both the flag and the
    // cursor.
    ~BusyScope() {
        QApplication::restoreOverrideCursor();
        m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& m_busy;
};

}  // namespace

SaveCommands::SaveCommands(TfrmImg& window, platform::Dialogs& dialogs)
    : m_window(window), m_dialogs(dialogs) {
    // When the platform yields no config folder, no memory file is set, and LoadMemory and
    // StoreMemory then do nothing.
    const std::filesystem::path config = platform::ConfigFolder(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
    if (!config.empty()) {
        SetMemoryFile(QString::fromStdString((config / "image-window.ini").string()));
    }
}

void SaveCommands::SetMemoryFile(const QString& path) {
    m_memoryFile = path;
    // Cleared first so that a folder from a previous memory file does not count as remembered;
    // LoadMemory sets it again only if the stored folder still exists.
    m_folderRemembered = false;
    LoadMemory();
}

void SaveCommands::LoadMemory() {
    if (m_memoryFile.isEmpty()) return;
    const QSettings memory(m_memoryFile, QSettings::IniFormat);
    const QString folder = memory.value(kFolderKey).toString();
    // A stored folder that no longer exists as a directory is ignored, so SetDefaultFolder can
    // still set m_folder later.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        m_folder = folder;
        m_folderRemembered = true;
    }
    if (memory.contains(kFormatKey)) {
        // The stored value is a filter index; FormatOfFilterIndex maps anything other than 2 or 3
        // to JPEG.
        m_ownSharedFormat = FormatOfFilterIndex(memory.value(kFormatKey).toInt());
        if (m_host.setSharedFormat) m_host.setSharedFormat(m_ownSharedFormat);
    }
}

void SaveCommands::StoreMemory() const {
    if (m_memoryFile.isEmpty()) return;
    QSettings memory(m_memoryFile, QSettings::IniFormat);
    // Only a folder the user saved to, or one loaded from the file, is written; a folder set by
    // SetDefaultFolder alone is not stored.
    if (m_folderRemembered) memory.setValue(kFolderKey, m_folder);
    // The format is written on every store, taken from the host when it provides a getter.
    memory.setValue(kFormatKey, FilterIndex(SharedFormat()));
}

void SaveCommands::SetHost(SaveHost host) {
    m_host = std::move(host);
    // A format kept from an earlier run holds until the board reports its own setting.
    if (m_host.setSharedFormat && !m_memoryFile.isEmpty() &&
        QSettings(m_memoryFile, QSettings::IniFormat).contains(kFormatKey)) {
        m_host.setSharedFormat(m_ownSharedFormat);
    }
}

void SaveCommands::SetDefaultFolder(const QString& folder) {
    // A folder remembered from the memory file or from an earlier save wins over the default.
    if (!m_folderRemembered) m_folder = folder;
}

QString SaveCommands::ModelName() const {
    return m_host.modelName ? m_host.modelName() : QString();
}

ImageFileFormat SaveCommands::SharedFormat() const {
    // The host's setting is preferred; m_ownSharedFormat serves only when no host getter is set.
    return m_host.sharedFormat ? m_host.sharedFormat() : m_ownSharedFormat;
}

void SaveCommands::SetSharedFormat(ImageFileFormat format) {
    m_ownSharedFormat = format;
    if (m_host.setSharedFormat) m_host.setSharedFormat(format);
}

QString SaveCommands::Generate(const QString& folder, ImageFileFormat format) const {
    return GenerateName(folder, format, ModelName(),
                        m_date.isValid() ? m_date : QDate::currentDate());
}

void SaveCommands::RememberFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (folder.isEmpty()) return;
    if (folder != m_folder) m_folder = folder;
    m_folderRemembered = true;
    StoreMemory();
}

void SaveCommands::ShowSaveError() {
    const settings::AppConfig& c = Config();
    m_dialogs.Message(Text(c.MsgFileSaveErr), Text(c.MsgConfirmation), platform::Icon::None,
                      &m_window);
}

bool SaveCommands::AskAndSave(const QString& fileName, bool folderBeforeSave) {
    // The date and model are captured once, so every name the dialog regenerates while it is open
    // uses the same values.
    const QDate date = m_date.isValid() ? m_date : QDate::currentDate();
    const QString model = ModelName();
    platform::SaveFileRequest request;
    request.folder = m_folder;
    request.fileName = fileName;
    request.filters = SaveFilters();
    request.filterIndex = FilterIndex(SharedFormat());
    // When the user switches file type, a name that still holds the generated stem is regenerated
    // for the new type; any other name only has its extension replaced.
    request.typeChanged = [this, date, model](int index, const QString& name,
                                              const QString& folder) {
        return NameForNewType(name, m_stem, folder, FormatOfFilterIndex(index), model, date);
    };
    // Changing folder regenerates a generated name against the new folder's files, so its counter
    // starts from what is already there.
    request.folderChanged = [this, date, model](int index, const QString& name,
                                                const QString& folder) {
        return NameForNewFolder(name, m_stem, folder, FormatOfFilterIndex(index), model, date);
    };
    // Lets the dialog see the final path, with an extension appended when the typed one is not
    // jpg, jpeg, png or pdf.
    request.confirmed = [](int index, const QString& name) {
        return SettleSaveTarget(name, FormatOfFilterIndex(index)).path;
    };
    const platform::SaveFileAnswer answer = m_dialogs.SaveFile(request, &m_window);
    // An empty path means the dialog was cancelled, so nothing is saved or remembered.
    if (answer.path.isEmpty()) return false;
    const SaveTarget target =
        SettleSaveTarget(answer.path, FormatOfFilterIndex(answer.filterIndex));
    // The format comes from the settled target, so a typed name ending .png wins over a JPEG
    // filter choice.
    SetSharedFormat(target.format);
    m_windowFormat = target.format;
    // For the first save of an unnamed image, the folder is remembered before writing, even if the
    // write then fails.
    if (folderBeforeSave) RememberFolderOf(target.path);
    // Otherwise the folder is remembered only after a write that returns 0 and leaves the window
    // with a file name, so a cancelled write changes nothing.
    if (SaveImage(target.path, target.format) == 0 && !folderBeforeSave &&
        !m_window.CurrentFileName().isEmpty()) {
        RememberFolderOf(target.path);
    }
    StoreMemory();
    return true;
}

// An image with no current file goes through the save dialog under a generated name; otherwise it
// is rewritten silently in the window's format.
void SaveCommands::SpeedButton1Click() {
    if (m_busy || !m_window.HasImage()) return;
    // The panel buttons are disabled for the duration and re-enabled afterwards, whatever the
    // outcome.
    if (m_host.panelButtons) m_host.panelButtons(false);
    if (m_window.CurrentFileName().isEmpty()) {
        const QString name = Generate(m_folder, SharedFormat());
        // The stem is kept so the dialog's type and folder callbacks can tell whether the user
        // kept the generated name.
        m_stem = NameStem(name);
        AskAndSave(name, true);
    } else {
        const QString path = m_window.CurrentFileName();
        SaveImage(path, m_windowFormat);
        RememberFolderOf(path);
    }
    if (m_host.panelButtons) m_host.panelButtons(true);
}

void SaveCommands::Save1Click() {
    if (m_busy || !m_window.HasImage()) return;
    if (m_host.panelButtons) m_host.panelButtons(false);
    // A JPEG or PNG written since the scan is offered again; a PDF never is.
    const QString name =
        m_lastWrittenPath.isEmpty() ? Generate(m_folder, SharedFormat()) : m_lastWrittenPath;
    AskAndSave(name, false);
    if (m_host.panelButtons) m_host.panelButtons(true);
}

void SaveCommands::OverWrite1Click() {
    if (m_busy || !m_window.HasImage()) return;
    if (m_window.CurrentFileName().isEmpty()) {
        Save1Click();
        return;
    }
    if (m_host.panelButtons) m_host.panelButtons(false);
    SaveImage(m_window.CurrentFileName(), m_windowFormat);
    if (m_host.panelButtons) m_host.panelButtons(true);
}

imaging::PdfWriteOptions SaveCommands::PdfOptions(int totalRows) {
    imaging::PdfWriteOptions pdf;
    pdf.portrait = m_window.PortraitOutput();
    // With no progress dialog, or zero rows, no row callback is set and the write shows no
    // progress.
    if (m_progress != nullptr && totalRows > 0) {
        m_progress->Start(totalRows);
        // last is the final row index: 1200 rows give 1199, and the dialog hides after that row or
        // as soon as the user cancels.
        pdf.afterRow = [this, last = totalRows - 1](int row) {
            const bool go = m_progress->RowDone(row);
            // The dialog goes once the copy is done; libharu's part shows no progress.
            if (!go || row == last) m_progress->hide();
            return go;
        };
    }
    // The library's error and detail numbers are shown as given, with the error as four hex
    // digits.
    pdf.libraryError = [this](unsigned long errorNo, unsigned long detailNo) {
        m_dialogs.Message(
            QString::asprintf("ERROR: error_no=%04lX, detail_no=%lu\n", errorNo, detailNo),
            QStringLiteral("PDF error"), platform::Icon::None, &m_window);
    };
    return pdf;
}

imaging::WriteResult SaveCommands::WritePages(const QString& path, ImageFileFormat format) {
    const PageSet& pages = m_window.Pages();
    const std::vector<QImage> images = pages.OutputImages();
    if (format == ImageFileFormat::Pdf) {
        int rows = 0;
        // Rows are summed over all pages so one progress range covers the whole document; pages of
        // 1000 and 800 rows give 1800.
        for (const QImage& image : images) rows += image.height();
        return imaging::WritePdfPages(path, images, PdfOptions(rows));
    }
    // Each page is put in place whole by the writer; a failure stops at that page and leaves the
    // pages before it written.
    for (int i = 0; i < pages.Count(); ++i) {
        const QImage& image = images[std::size_t(i)];
        // Each page goes to a path built from the target and the page's own number, with default
        // PDF options.
        const imaging::WriteResult result =
            imaging::WriteImageFile(PagePath(path, pages.At(i).number), format, image, {}, nullptr,
                                    m_window.OutputDensity(image.size()));
        if (result != imaging::WriteResult::Written) return result;
    }
    return imaging::WriteResult::Written;
}

// Returns 0 when the write succeeds or is cancelled, and kSaveFailed after showing the error
// dialog; only a successful write leaves the window with a file name.
int SaveCommands::SaveImage(const QString& path, ImageFileFormat format) {
    // Held for the whole write, so the window refuses to close and the commands return at once.
    BusyScope busy(m_busy);
    imaging::WriteResult result = imaging::WriteResult::Failed;
    if (m_window.Pages().Several()) {
        result = WritePages(path, format);
    } else {
        const QImage image = m_window.OutputImage();
        if (image.isNull()) {
            m_window.SetCurrentFileName({});
            ShowSaveError();
            return kSaveFailed;
        }
        // Only a PDF shows the copy's progress.
        const imaging::PdfWriteOptions pdf =
            PdfOptions(format == ImageFileFormat::Pdf ? image.height() : 0);
        result = imaging::WriteImageFile(path, format, image, pdf, nullptr,
                                         m_window.OutputDensity(image.size()));
    }
    // Hidden after either branch, including a cancel or a failure partway through the copy.
    if (m_progress != nullptr) m_progress->hide();
    switch (result) {
        case imaging::WriteResult::Written:
            m_window.SetCurrentFileName(path);
            // Only JPEG and PNG paths are offered again by Save As.
            if (format != ImageFileFormat::Pdf) m_lastWrittenPath = path;
            return 0;
        case imaging::WriteResult::Cancelled:
            m_window.SetCurrentFileName({});
            return 0;
        case imaging::WriteResult::Failed:
            break;
    }
    m_window.SetCurrentFileName({});
    ShowSaveError();
    return kSaveFailed;
}

// Prints the page set, or the single flattened image, after the user confirms a printer in the
// setup dialog.
void SaveCommands::Print1Click() {
    if (m_busy || !m_window.HasImage()) return;
    // Several pages print as one job, a page each.
    std::vector<QImage> images;
    if (m_window.Pages().Several()) {
        images = m_window.Pages().OutputImages();
    } else {
        // Busy only while flattening; a page set prints its stored images, which need no
        // flattening.
        BusyScope busy(m_busy);
        images.push_back(m_window.OutputImage());
    }
    // Only the first image is checked here; PrintSheets itself returns false on any null page.
    if (images.front().isNull()) {
        const settings::AppConfig& c = Config();
        m_dialogs.Message(Text(c.MsgPrintErr), Text(c.MsgConfirmation), platform::Icon::None,
                          &m_window);
        return;
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) {
        // The board's own words for an empty printer list, with what it means, in the language
        // of the interface.
        const bool japanese = Text(Config().HelpLanguage) == QStringLiteral("JPN");
        m_dialogs.Message(
            japanese ? QStringLiteral("列挙エラー\nこのコンピューターにはプリンターが設定されて"
                                      "いません。")
                     : QStringLiteral("Printer enumeration error\nNo printer is set up on this "
                                      "computer."),
            QString(), platform::Icon::None, &m_window);
        return;
    }
    // The system default printer is preselected, falling back to the first listed printer when
    // there is none.
    QPrinterInfo chosen = QPrinterInfo::defaultPrinter();
    if (chosen.isNull()) chosen = printers.constFirst();
    platform::PrintRequest request;
    request.printerName = chosen.printerName();
    if (!m_dialogs.PrintSetup(request, &m_window)) return;
    QPrinter printer(QPrinter::HighResolution);
    // The setup dialog may change the printer and the copy count, and the job uses what it
    // returned.
    ConfigurePrinter(printer, {request.printerName, request.copies});
    if (!printer.isValid()) return;
    // The busy scope covers the printing itself, so closing is refused while sheets are drawn.
    BusyScope busy(m_busy);
    PrintSheets(printer, images);
}

}  // namespace deskmate::imagewin
