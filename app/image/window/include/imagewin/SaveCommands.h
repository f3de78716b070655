#pragma once
// The image window's save button, Save as, Save (overwrite) and Print: the generated names, the
// save dialog with its file types, the remembered folder, the current file and the writers.
//
// The remembered folder and the last format chosen are kept between runs (in the user's
// configuration folder); the board's file-type setting still sets the format when it reports.
//
// Threads: GUI thread only. A save or print runs to its end before the next one is taken.

#include <QDate>
#include <QString>
#include <functional>

#include "imaging/ImageFile.h"

namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::imagewin {

class TfrmImg;
class TFormProgress;

// What the save commands need of the rest of the application.
struct SaveHost {
    // The board's model name; its first four characters start every generated name.
    std::function<QString()> modelName;
    // The format shared by the whole application (the board's setting and the user's choice).
    std::function<imaging::ImageFileFormat()> sharedFormat;
    std::function<void(imaging::ImageFileFormat)> setSharedFormat;
    // The main panel's buttons, off while a save runs.
    std::function<void(bool)> panelButtons;
};

class SaveCommands {
  public:
    SaveCommands(TfrmImg& window, platform::Dialogs& dialogs);

    // A format kept from an earlier run is handed to the host's shared format here.
    void SetHost(SaveHost host);
    void SetProgressForm(TFormProgress* form) { m_progress = form; }
    // Where the kept folder and format live (tests use their own file).
    void SetMemoryFile(const QString& path);
    // The date generated names carry (today unless set).
    void SetDate(QDate date) { m_date = date; }

    // The documents folder: the remembered folder until a save (now or in an earlier run)
    // remembered another one that still exists.
    void SetDefaultFolder(const QString& folder);
    QString Folder() const { return m_folder; }
    // The format the current file was saved with.
    imaging::ImageFileFormat WindowFormat() const { return m_windowFormat; }
    // A new scan: nothing has been written of it yet.
    void NewSheet() { m_lastWrittenPath.clear(); }

    void SpeedButton1Click();
    void Save1Click();
    void OverWrite1Click();
    void Print1Click();

    // 0 on success; non-zero on failure, already shown to the user. Also 0 for a cancelled PDF,
    // which leaves the current file name empty. With several pages in the window every page is
    // written: a PDF of a page each, or one JPEG or PNG a page (PagePath numbers them).
    int SaveImage(const QString& path, imaging::ImageFileFormat format);

  private:
    QString ModelName() const;
    imaging::ImageFileFormat SharedFormat() const;
    void SetSharedFormat(imaging::ImageFileFormat format);
    QString Generate(const QString& folder, imaging::ImageFileFormat format) const;
    // Opens the save dialog on `fileName`; returns false when the user cancelled.
    bool AskAndSave(const QString& fileName, bool useStem);
    void RememberFolderOf(const QString& path);
    void LoadMemory();
    void StoreMemory() const;
    void ShowSaveError();
    imaging::WriteResult WritePages(const QString& path, imaging::ImageFileFormat format);
    // The PDF writer's options; a progress dialog over `totalRows` rows when there are any.
    imaging::PdfWriteOptions PdfOptions(int totalRows);

    TfrmImg& m_window;
    platform::Dialogs& m_dialogs;
    SaveHost m_host;
    TFormProgress* m_progress = nullptr;
    QString m_memoryFile;
    QDate m_date;
    QString m_folder;
    bool m_folderRemembered = false;
    imaging::ImageFileFormat m_windowFormat = imaging::ImageFileFormat::Jpeg;
    imaging::ImageFileFormat m_ownSharedFormat = imaging::ImageFileFormat::Jpeg;
    QString m_stem;
    // The last JPEG or PNG written since the scan: Save as offers it again.
    QString m_lastWrittenPath;
    bool m_busy = false;
};

}  // namespace deskmate::imagewin
