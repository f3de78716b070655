// Saving and printing from the image window: the save button's generated name and the dialog's
// type, the second save without a dialog, the PDF progress dialog's Cancel, a write that fails,
// the folder and format kept for the next run, printing with and without a printer, and a save
// killed half-way.
// With DESKMATE_SHOTS_DIR set it also saves the progress dialog and the window, in both languages.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Eventually.h"
#include "FileBytes.h"
#include "OffscreenScreens.h"
#include "TempDir.h"
#include "imagewin/SaveCommands.h"
#include "imagewin/SaveNames.h"
#include "imagewin/TFormProgress.h"
#include "imagewin/TfrmImg.h"
#include "platform/EventLoopWaiter.h"
#include "platform/QtDialogs.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"

namespace deskmate::imagewin {
namespace {

using deskmate::testing::TempDir;
using imaging::ImageFileFormat;
using Kind = platform::ScriptedDialogs::Kind;

// Runs during static initialisation, before any test, so the offscreen screens and the removal of
// CUPS_SERVER hold for every test in this program; the lambda returns true only so these effects
// can be bound to a constant.
const bool kScreenSet = [] {
    guifixture::UseOffscreenScreens();
    // No printer unless a test starts its own print server.
    qunsetenv("CUPS_SERVER");
    return true;
}();

// Builds one QApplication on the first call and returns that same one afterwards, so each test and
// the fixture can call it freely.
QApplication& App() {
    static int argc = 1;
    static char name[] = "imagewin_saving_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Turned on before the application exists, so that every standard-path lookup made later
        // in the process already uses Qt's test locations and not the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Goes through path.string() and fromStdString, so the path's bytes are read as UTF-8.
QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A near-white sheet with a blue line on every seventh row (rows 0, 7, 14 and so on); 480 rows
// gives 69 lines, so the sheet is never blank.
ReceivedSheet PlainSheet(int width, int height) {
    ReceivedSheet sheet;
    sheet.body = QImage(width, height, QImage::Format_RGB888);
    sheet.body.fill(qRgb(250, 250, 250));
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; ++x) sheet.body.setPixel(x, y, qRgb(20, 40, 160));
    sheet.scanWidth = width;
    sheet.scanHeight = height;
    return sheet;
}

class SavingTest : public ::testing::Test {
  protected:
    // Order matters: the host and memory file are wired before SetFilePath, so a folder and format
    // remembered by an earlier run replace the ones given here (the next-run check in the first
    // test relies on this).
    void SetUp() override {
        App();
        settings::LoadAppConfig(DESKMATE_SOURCE_DIR "/resources/ini/ENG");
        progressForm = std::make_unique<TFormProgress>();
        window = std::make_unique<TfrmImg>(dialogs);
        Host(window->Saving());
        // The window keeps only the raw pointer, so progressForm must outlive the window; TearDown
        // resets them in that order.
        window->Saving().SetProgressForm(progressForm.get());
        window->SetFilePath(Q(documents.Path()));
        window->SetBoard({.modelCode = 0x52}, false);
        window->SetScanSize(640, 480);
        window->SetupMode(false, {1700, 50});
        window->SizeWindow();
        window->ComposeAndDisplay(PlainSheet(640, 480));
        platform::PumpEvents();
    }
    // SkipSaveQuestion comes first so that destroying a window that still holds an unsaved sheet
    // shows no close question through ScriptedDialogs.
    void TearDown() override {
        window->SkipSaveQuestion();
        window.reset();
        progressForm.reset();
        platform::PumpEvents();
    }
    TFormProgress& Progress() { return *progressForm; }
    // Each window's SaveCommands gets its own memory file in a temporary folder and a fixed date,
    // so the generated names are the same on every run; the callbacks capture this, so a host must
    // not outlive the fixture.
    void Host(SaveCommands& saving) {
        saving.SetMemoryFile(Q(memory / "image-window.ini"));
        saving.SetDate(QDate(2025, 1, 31));
        SaveHost host;
        host.modelName = [] { return QStringLiteral("R-30L"); };
        host.sharedFormat = [this] { return shared; };
        host.setSharedFormat = [this](ImageFileFormat format) { shared = format; };
        host.panelButtons = [this](bool on) { panelButtons.push_back(on); };
        saving.SetHost(std::move(host));
    }

    TempDir documents;
    TempDir memory;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<TFormProgress> progressForm;
    // The format the host reports before any save; a save replaces it through setSharedFormat.
    ImageFileFormat shared = ImageFileFormat::Jpeg;
    // One entry per call: a save is expected to log false when it starts and true when it ends.
    std::vector<bool> panelButtons;
    std::unique_ptr<TfrmImg> window;
};

TEST_F(SavingTest, SaveButtonOffersTheGeneratedNameThenSavesAgainWithoutAsking) {
    TempDir chosen;
    const QString path = Q(chosen / "board.pdf");
    // The answer is the path and the type index; index 3 is the one the PDF header check below
    // shows is written as PDF.
    dialogs.QueueSaveAnswer({path, 3});
    window->SpeedButton1->click();

    const platform::SaveFileRequest& asked = dialogs.LastSaveRequest();
    EXPECT_EQ(asked.fileName, QStringLiteral("R-30_250131_01.JPG"));
    EXPECT_EQ(asked.folder, Q(documents.Path()));
    EXPECT_EQ(asked.filterIndex, 1);
    // Switching the type while the generated name is shown regenerates it for that type.
    EXPECT_EQ(asked.typeChanged(3, asked.fileName, Q(documents.Path())),
              QStringLiteral("R-30_250131_01.PDF"));
    // A name the user typed keeps its stem, dots and all: only the last extension is replaced,
    // upper-cased.
    EXPECT_EQ(asked.typeChanged(3, QStringLiteral("notes.final.jpg"), Q(documents.Path())),
              QStringLiteral("notes.final.PDF"));

    EXPECT_EQ(window->CurrentFileName(), path);
    EXPECT_FALSE(window->HasUnsavedImage());
    EXPECT_EQ(shared, ImageFileFormat::Pdf);
    EXPECT_EQ(window->FilePath(), Q(chosen.Path()));
    EXPECT_EQ(panelButtons, (std::vector<bool>{false, true}));
    EXPECT_TRUE(deskmate::testing::ReadBytes(chosen / "board.pdf").starts_with("%PDF-"));
    EXPECT_FALSE(Progress().isVisible());

    // Saved once: the button writes the same file in the same format, no dialog.
    std::filesystem::remove(chosen / "board.pdf");
    // Empties the record so that the empty check below covers only the second click.
    dialogs.Clear();
    window->SpeedButton1->click();
    EXPECT_TRUE(dialogs.Record().empty());
    EXPECT_TRUE(deskmate::testing::ReadBytes(chosen / "board.pdf").starts_with("%PDF-"));

    // The next run opens the dialog where this one saved, with the format last chosen.
    TfrmImg next(dialogs);
    // Reset to JPEG so that finding PDF after Host proves the format came from the memory file,
    // not from the first window's save.
    shared = ImageFileFormat::Jpeg;
    Host(next.Saving());
    next.SetFilePath(Q(documents.Path()));
    EXPECT_EQ(next.FilePath(), Q(chosen.Path()));
    EXPECT_EQ(shared, ImageFileFormat::Pdf);
}

TEST_F(SavingTest, SaveAsOffersTheLastJpegAndOverwriteUsesTheWindowFormat) {
    const QString jpeg = Q(documents / "sheet.JPG");
    dialogs.QueueSaveAnswer({jpeg, 1});
    window->Save1->trigger();
    EXPECT_EQ(window->CurrentFileName(), jpeg);
    QImage written(jpeg, "JPEG");
    EXPECT_EQ(written.size(), QSize(640, 480));

    // An empty answer stands for a cancelled dialog: the dialog still proposed the last JPEG name,
    // and the window's file stays as it was.
    dialogs.QueueSaveAnswer({});  // cancelled
    window->Save1->trigger();
    EXPECT_EQ(dialogs.LastSaveRequest().fileName, jpeg);
    EXPECT_EQ(window->CurrentFileName(), jpeg);

    std::filesystem::remove(documents / "sheet.JPG");
    dialogs.Clear();
    // Overwrite takes no dialog and writes in the window's format, here JPEG from the save above.
    window->OverWrite1->trigger();
    EXPECT_TRUE(dialogs.Record().empty());
    EXPECT_TRUE(QImage(jpeg, "JPEG").size() == QSize(640, 480));
}

// Qt's own save dialog, as the user meets it: the type list says PNG, the name typed decides.
TEST_F(SavingTest, ThroughTheRealDialogTheTypedExtensionWins) {
    // For each case: the name typed into the dialog, the file that must appear, the format it must
    // be saved in, and the leading bytes that file must start with.
    const struct {
        const char* typed;
        const char* written;
        ImageFileFormat format;
        const char* magic;
    } cases[] = {
        {"board.jpg", "board.jpg", ImageFileFormat::Jpeg, "\xFF\xD8\xFF"},
        {"Board.PDF", "Board.PDF", ImageFileFormat::Pdf, "%PDF-"},
        {"board", "board.png", ImageFileFormat::Png, "\x89PNG"},
    };
    platform::QtDialogs real;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TempDir chosen;
        TfrmImg own(real);
        Host(own.Saving());
        own.SetFilePath(Q(chosen.Path()));
        own.SetBoard({.modelCode = 0x52}, false);
        own.SetScanSize(64, 48);
        own.SetupMode(false, {1700, 50});
        own.SizeWindow();
        own.ComposeAndDisplay(PlainSheet(64, 48));
        // Queued before the trigger: Save1 blocks in the modal dialog's own event loop, and the
        // timer fires inside it once the dialog is up; an ASSERT here only leaves this lambda.
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) dialog = d;
            ASSERT_NE(dialog, nullptr);
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(types && name);
            // setCurrentIndex does not emit activated, so it is emitted by hand to make the choice
            // look like a user's pick.
            types->setCurrentIndex(1);
            emit types->activated(1);  // PNG, as the user's pick
            name->setText(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        own.Save1->trigger();
        const auto path = chosen / c.written;
        EXPECT_TRUE(deskmate::testing::ReadBytes(path).starts_with(c.magic));
        EXPECT_EQ(own.CurrentFileName(), Q(path));
        EXPECT_EQ(own.Saving().WindowFormat(), c.format);
        EXPECT_EQ(shared, c.format);
        // One file, named as typed: no second one beside it with the listed type's extension.
        EXPECT_EQ(QDir(Q(chosen.Path())).entryList(QDir::Files),
                  QStringList{QString::fromUtf8(c.written)});
        // Must come before own is destroyed at the end of the iteration, or the destructor would
        // go through the real dialogs.
        own.SkipSaveQuestion();
    }
}

TEST_F(SavingTest, CancelDuringThePdfCopyWritesNothingAndLeavesTheImageUnsaved) {
    const QString path = Q(documents / "cancelled.PDF");
    dialogs.QueueSaveAnswer({path, 3});
    int rowsWhenCancelled = -1;
    // Pressed while the first rows are copied: seen after the row it was pressed in.
    QTimer::singleShot(0, &Progress(), [&] {
        EXPECT_TRUE(Progress().isVisible());
        rowsWhenCancelled = Progress().ProgressBar1->value();
        Progress().btCancel->click();
    });
    window->SpeedButton1->click();
    // The copy stopped at the end of the row it was in when Cancel was pressed.
    ASSERT_GE(rowsWhenCancelled, 0);
    // The row that was under way still finishes and is counted before the cancel is seen:
    // cancelled at 0 leaves the bar at 1.
    EXPECT_EQ(Progress().ProgressBar1->value(), rowsWhenCancelled + 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(window->CurrentFileName().isEmpty());
    EXPECT_TRUE(window->HasUnsavedImage());
    EXPECT_FALSE(Progress().isVisible());
    // A cancel is not reported as an error, so no message box may have been shown.
    for (const auto& shown : dialogs.Record()) EXPECT_NE(shown.kind, Kind::Message);
    EXPECT_EQ(QDir(Q(documents.Path())).entryList(QDir::Files), QStringList());
}

TEST_F(SavingTest, AFailedWriteShowsTheErrorAndKeepsTheImageUnsaved) {
    // A plain file named "plain" means "plain/sheet.PNG" cannot be created, because its parent is
    // not a folder.
    deskmate::testing::WriteBytes(documents / "plain", "not a folder");
    dialogs.QueueSaveAnswer({Q(documents / "plain") + "/sheet.PNG", 2});
    window->SpeedButton1->click();
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], QString::fromStdString(settings::Config().MsgFileSaveErr));
    EXPECT_EQ(dialogs.Record().back().caption,
              QString::fromStdString(settings::Config().MsgConfirmation));
    EXPECT_TRUE(window->CurrentFileName().isEmpty());
    // The file that stood in the way keeps its bytes.
    EXPECT_EQ(deskmate::testing::ReadBytes(documents / "plain"), "not a folder");
}

TEST_F(SavingTest, PrintWithoutAPrinterSaysSoAndPrintsNothing) {
    // No print server is reachable (CUPS_SERVER was unset at start), so the command stops at the
    // message and never opens a print dialog.
    window->Print1->trigger();
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    // The English interface says it in English only.
    EXPECT_EQ(dialogs.Texts()[0],
              QStringLiteral("Printer enumeration error\nNo printer is set up on this computer."));
    for (const auto& shown : dialogs.Record()) EXPECT_NE(shown.kind, Kind::Print);
}

TEST_F(SavingTest, AcquisitionTurnsTheSaveCommandsOff) {
    // Called with false as it is during an acquisition; the checks below cover the save, save-as,
    // print and overwrite commands.
    window->EnableMenu(false);
    EXPECT_FALSE(window->SpeedButton1->isEnabled());
    EXPECT_FALSE(window->Save1->isEnabled());
    EXPECT_FALSE(window->Print1->isEnabled());
    window->EnableMenu(true);
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    EXPECT_TRUE(window->OverWrite1->isEnabled());
}

TEST(TFormProgressForm, FixedLayoutAndTexts) {
    App();
    settings::LoadAppConfig(DESKMATE_SOURCE_DIR "/resources/ini/ENG");
    TFormProgress form;
    // Shows the form for a copy of 200 rows; the geometry checks below pin the fixed layout.
    form.Start(200);
    EXPECT_EQ(form.size(), QSize(265, 115));
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(8, 16, 241, 17));
    EXPECT_EQ(form.btCancel->geometry(), QRect(88, 48, 75, 25));
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(settings::Config().FormProgressCaption));
    // RowDone returns true while the copy may go on and false once Cancel has been pressed.
    EXPECT_TRUE(form.RowDone(0));
    form.btCancel->click();
    EXPECT_FALSE(form.RowDone(1));
    form.hide();
    // Start also resets the bar to 0, as the last check shows.
    form.Start(10);  // showing again clears the cancel
    EXPECT_FALSE(form.Cancelled());
    EXPECT_EQ(form.ProgressBar1->value(), 0);
}

// Not a check: the progress dialog and the window with saving on, for the eye.
TEST(SavingShots, ProgressAndWindowInBothLanguages) {
    const QByteArray folder = qgetenv("DESKMATE_SHOTS_DIR");
    // Without the folder set there is nothing to save into, so the test is skipped rather than
    // failed.
    if (folder.isEmpty()) GTEST_SKIP() << "DESKMATE_SHOTS_DIR not set";
    App();
    const QString out = QString::fromLocal8Bit(folder);
    QDir().mkpath(out);
    for (const char* language : {"ENG", "JPN"}) {
        settings::LoadAppConfig(std::string(DESKMATE_SOURCE_DIR "/resources/ini/") + language);
        TFormProgress form;
        form.Start(100);
        form.ProgressBar1->setValue(40);
        platform::PumpEvents();
        form.grab().save(out + QStringLiteral("/progress-%1.png").arg(QLatin1String(language)));
        form.hide();

        platform::ScriptedDialogs dialogs;
        TfrmImg window(dialogs);
        window.SetBoard({.modelCode = 0x52}, false);
        window.SetScanSize(1400, 1000);
        window.SetupMode(false, {1700, 50});
        window.SizeWindow();
        window.ComposeAndDisplay(PlainSheet(1400, 1000));
        platform::PumpEvents();
        window.grab().save(out + QStringLiteral("/window-%1.png").arg(QLatin1String(language)));
        QMenu* file = window.MenuBar->actions().front()->menu();
        file->popup(window.mapToGlobal(QPoint(0, window.MenuBar->height())));
        platform::PumpEvents();
        file->grab().save(out + QStringLiteral("/menu-%1.png").arg(QLatin1String(language)));
        file->hide();

        // Save as through Qt's own dialog, in the interface's language as the program shows it.
        QTranslator qt;
        // The translator is installed only for JPN and only if Qt's Japanese catalog loads;
        // otherwise Qt's dialog keeps its built-in English texts.
        if (QLatin1String(language) == QLatin1String("JPN") &&
            qt.load(QStringLiteral("qt_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&qt);
        }
        platform::QtDialogs real;
        TfrmImg saving(real);
        saving.SetFilePath(out);
        saving.SetBoard({.modelCode = 0x52}, false);
        saving.SetScanSize(1400, 1000);
        saving.SetupMode(false, {1700, 50});
        saving.SizeWindow();
        saving.ComposeAndDisplay(PlainSheet(1400, 1000));
        // Finds the visible file dialog once it is up, grabs it at a fixed size and rejects it, so
        // the trigger below returns having written nothing.
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog == nullptr || !dialog->isVisible()) continue;
                dialog->resize(760, 480);
                platform::PumpEvents();
                dialog->grab().save(out +
                                    QStringLiteral("/save-as-%1.png").arg(QLatin1String(language)));
                dialog->reject();
            }
        });
        saving.Save1->trigger();
        // Removed before qt goes out of scope at the end of the iteration, so the next language's
        // dialogs are not translated.
        QCoreApplication::removeTranslator(&qt);
        saving.SkipSaveQuestion();
        window.SkipSaveQuestion();
    }
}

// The image window's save killed with SIGKILL while the PNG writer is under way, in a program of
// its own: the file it was replacing keeps its bytes, and nothing is left beside it.
TEST(KilledMidSave, TheOldFileStaysWholeAndNothingIsLeftBesideIt) {
    App();
    TempDir folder;
    TempDir memory;
    const std::filesystem::path target = folder / "board.png";
    // Known bytes that the helper's PNG can never equal, so any partial replacement shows up in
    // the final comparison.
    const std::string old = "the sheet saved last week";
    {
        std::ofstream out(target, std::ios::binary);
        out << old;
    }

    QProcess saver;
    // The helper is started with the target path and its own memory file as its two arguments,
    // matching its argc check.
    saver.start(QStringLiteral(SAVE_UNTIL_KILLED), {Q(target), Q(memory / "image-window.ini")});
    ASSERT_TRUE(saver.waitForStarted(10000));
    const auto pid = static_cast<pid_t>(saver.processId());
    // Under way: the saver holds a file in the folder other than the target, with bytes in it
    // (the unnamed temporary shows as "#inode (deleted)").
    const auto writing = [&] {
        std::error_code ignored;
        for (const auto& fd :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
            // An unlinked temporary still resolves to a path in the folder (with the "(deleted)"
            // suffix), so its parent still matches.
            const std::filesystem::path file = std::filesystem::read_symlink(fd.path(), ignored);
            if (file.parent_path() != folder.Path() || file == target) continue;
            struct stat info {};
            if (::stat(fd.path().c_str(), &info) == 0 && info.st_size > 0) return true;
        }
        return false;
    };
    // Polls for up to two minutes; on a fast machine the save may finish first, which leaves
    // caught false.
    const bool caught = deskmate::testing::Eventually(writing, std::chrono::minutes(2));
    ::kill(pid, SIGKILL);
    saver.waitForFinished(10000);
    ASSERT_TRUE(caught) << "the writer was never seen under way";

    EXPECT_EQ(deskmate::testing::ReadBytes(target), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // The folder must hold only the target: no temporary file may be left beside it.
    EXPECT_EQ(names, std::vector<std::string>{"board.png"});
}

}  // namespace
}  // namespace deskmate::imagewin
