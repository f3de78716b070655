// Printing from the image window into a real CUPS queue: a print server of this test's own
// (cupsd in the foreground with its configuration in a temporary folder, no systemd), one queue
// on the cups-pdf backend made the default, and the job landing as a PDF file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include "Eventually.h"
#include "TempDir.h"
#include "imagewin/PageStrip.h"
#include "imagewin/SaveCommands.h"
#include "imagewin/SheetPrinter.h"
#include "imagewin/TfrmImg.h"
#include "platform/QtDialogs.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"

namespace deskmate::imagewin {
namespace {

using deskmate::testing::Eventually;
using deskmate::testing::TempDir;

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kBackend = "/usr/lib/cups/backend/cups-pdf";
const char* const kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const char* const kQueue = "DeskmateTest";

// The server's folder and socket; the client library reads CUPS_SERVER when it first connects,
// so it is set before anything of Qt's print support runs.
TempDir& ServerDir() {
    static TempDir dir;
    return dir;
}
QString Socket() {
    return QString::fromStdString(ServerDir().File("cups.sock"));
}
const bool kServerChosen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CUPS_SERVER", Socket().toUtf8());
    return true;
}();

QApplication& App() {
    static int argc = 1;
    static char name[] = "imagewin_print_queue_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return -1;
    if (output) *output = QString::fromLocal8Bit(process.readAll());
    return process.exitCode();
}

class PrintQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // cups-pdf runs only as root (its file mode is 0700 root); a server of a plain user cannot
        // start it, and without the packages there is nothing to start.
        for (const char* needed : {kCupsd, kBackend, kPpd}) {
            if (!QFileInfo::exists(QString::fromLatin1(needed))) {
                GTEST_SKIP() << needed << " is missing: install cups and printer-driver-cups-pdf";
            }
        }
        if (geteuid() != 0) GTEST_SKIP() << "the cups-pdf backend runs only under a root cupsd";
        App();
        const QString d = QString::fromStdString(ServerDir().Path().string());
        for (const char* sub : {"spool", "tmp", "state", "cache", "ppd"}) {
            QDir(d).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(d + "/tmp", QFileDevice::Permissions(0x7777));
        ASSERT_TRUE(WriteText(d + "/cups-files.conf",
                              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                             "StateDir %1/state\nCacheDir %1/cache\n"
                                             "ErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                             "PageLog %1/page_log\nSandboxing Relaxed\n")
                                  .arg(d)));
        ASSERT_TRUE(WriteText(d + "/cupsd.conf",
                              QStringLiteral("Listen %1\nBrowsing Off\nWebInterface No\n"
                                             "DefaultAuthType None\nLogLevel debug\n"
                                             "<Location />\nOrder allow,deny\nAllow all\n"
                                             "</Location>\n<Location /admin>\nOrder allow,deny\n"
                                             "Allow all\n</Location>\n")
                                  .arg(Socket())));
        m_log = d + "/error_log";
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QString::fromLatin1(kCupsd),
                       {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        if (!m_server.waitForStarted(10000) ||
            !Eventually([] { return QFileInfo::exists(Socket()); })) {
            GTEST_SKIP() << "cupsd did not start: " << m_server.readAll().toStdString();
        }
        QString out;
        ASSERT_EQ(RunTool("lpadmin", {"-p", kQueue, "-E", "-v", "cups-pdf:/", "-P", kPpd}, &out), 0)
            << out.toStdString();
        ASSERT_EQ(RunTool("lpadmin", {"-d", kQueue}, &out), 0) << out.toStdString();
        // cups-pdf puts each job into PDF/ in the home of the job's user.
        m_landing = QString::fromLocal8Bit(getpwuid(geteuid())->pw_dir) + "/PDF";
        m_before = QDir(m_landing).entryList({"*.pdf"}, QDir::Files);
    }
    void TearDown() override {
        for (const QString& name : m_landed) QFile::remove(m_landing + "/" + name);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(10000);
        }
    }
    // The print server and its PDF filter work in real time, and a PDF filter on a loaded
    // machine takes its time: this guard is the longest of the suite.
    bool JobEnded() const {
        return Eventually(
            [this] {
                const QString log = Log();
                return log.contains("[Job 1] Job completed.") ||
                       log.contains("[Job 1] Job stopped");
            },
            3 * deskmate::testing::kHangGuard);
    }
    // The files the PDF printer put into its folder since the test began, in m_landed.
    bool PdfLanded() {
        return Eventually([this] {
            m_landed.clear();
            for (const QString& name : QDir(m_landing).entryList({"*.pdf"}, QDir::Files)) {
                if (!m_before.contains(name)) m_landed << name;
            }
            return !m_landed.isEmpty();
        });
    }
    QString Log() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QProcess m_server;
    QString m_log;
    QString m_landing;
    QStringList m_before;
    QStringList m_landed;
};

TEST_F(PrintQueueTest, TheSheetLandsAsAPdfJobNamedLumaslateWithTheCopiesChosen) {
    settings::LoadAppConfig(DESKMATE_SOURCE_DIR "/resources/ini/ENG");
    platform::ScriptedDialogs dialogs;
    TfrmImg window(dialogs);
    ReceivedSheet sheet;
    sheet.body = QImage(800, 600, QImage::Format_RGB888);
    sheet.body.fill(qRgb(255, 255, 255));
    for (int y = 100; y < 500; ++y) sheet.body.setPixel(y, y, qRgb(0, 0, 200));
    sheet.scanWidth = 800;
    sheet.scanHeight = 600;
    window.SetBoard({.modelCode = 0x52}, false);
    window.SetScanSize(800, 600);
    window.SetupMode(false, {0, 0});
    window.SizeWindow();
    window.ComposeAndDisplay(sheet);

    dialogs.QueuePrintCopies(2);
    window.Print1->trigger();
    EXPECT_EQ(dialogs.LastPrintRequest().printerName, QString::fromLatin1(kQueue));
    EXPECT_TRUE(dialogs.Texts().empty());

    ASSERT_TRUE(JobEnded()) << "the job did not end";
    const QString log = Log();
    ASSERT_TRUE(log.contains("[Job 1] Job completed.")) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains("[Job 1] argv[3]=\"Lumaslate\""));
    EXPECT_TRUE(log.contains("[Job 1] argv[4]=\"2\""));

    ASSERT_TRUE(PdfLanded()) << "no PDF landed in " << m_landing.toStdString();
    QFile landed(m_landing + "/" + m_landed.constFirst());
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(landed.read(5) == "%PDF-");
    EXPECT_GT(landed.size(), 1000);
}

// The pages poppler draws of `pdf` at a low resolution, in order.
std::vector<QImage> PdfPages(const QString& pdf, const QString& folder) {
    QDir().mkpath(folder);
    if (RunTool("pdftoppm", {"-r", "20", "-png", pdf, folder + "/page"}) != 0) return {};
    std::vector<QImage> pages;
    for (const QString& name : QDir(folder).entryList({"page-*.png"}, QDir::Files, QDir::Name))
        pages.push_back(QImage(folder + "/" + name));
    return pages;
}

// A sheet of one colour; the margin keeps the page's middle in it.
QImage Solid(QRgb colour) {
    QImage image(400, 300, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Several pages through the printer as a file printer: one job, a page each, in order.
TEST(PrintSheets, EveryImageOnAPageOfItsOwnInOrder) {
    App();
    TempDir dir;
    const QString out = QString::fromStdString(dir.File("job.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    ConfigurePrinter(printer, {});
    const std::vector<QImage> sheets = {Solid(qRgb(200, 0, 0)), Solid(qRgb(0, 160, 0)),
                                        Solid(qRgb(0, 0, 220))};
    ASSERT_TRUE(PrintSheets(printer, sheets));
    const std::vector<QImage> pages = PdfPages(out, QString::fromStdString(dir.File("pages")));
    ASSERT_EQ(pages.size(), sheets.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QImage& page = pages[i];
        EXPECT_GT(page.width(), page.height()) << "landscape";
        EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 2), sheets[i].pixel(0, 0))
            << "page " << i + 1;
    }
    // A null image among them prints nothing.
    QPrinter refused(QPrinter::HighResolution);
    refused.setOutputFormat(QPrinter::PdfFormat);
    refused.setOutputFileName(QString::fromStdString(dir.File("refused.pdf")));
    EXPECT_FALSE(PrintSheets(refused, std::vector<QImage>{sheets[0], QImage()}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("refused.pdf"))));
}

TEST_F(PrintQueueTest, EveryPageOfAnAllPagesRunLandsInOneJob) {
    settings::LoadAppConfig(DESKMATE_SOURCE_DIR "/resources/ini/ENG");
    platform::ScriptedDialogs dialogs;
    TfrmImg window(dialogs);
    window.SetBoard({.r35 = true, .modelCode = 0x35}, false);
    window.SetScanSize(400, 300);
    window.SetupMode(false, {0, 0});
    window.SizeWindow();
    window.BeginPageRun(1, 3);
    for (int page = 1; page <= 3; ++page) {
        ReceivedSheet sheet;
        sheet.body = Solid(qRgb(60 * page, 0, 0));
        sheet.scanWidth = 400;
        sheet.scanHeight = 300;
        window.AddPage(page, sheet);
    }
    window.EndPageRun();

    dialogs.QueuePrintCopies(1);
    window.Print1->trigger();
    EXPECT_TRUE(dialogs.Texts().empty());
    ASSERT_TRUE(JobEnded()) << "the job did not end";
    ASSERT_TRUE(PdfLanded()) << "no PDF landed in " << m_landing.toStdString();
    // The backend may still be writing the file when it appears.
    QString info;
    EXPECT_TRUE(Eventually([&] {
        return RunTool("pdfinfo", {m_landing + "/" + m_landed.constFirst()}, &info) == 0;
    })) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
}

// Not a check: Qt's print dialog as the image window's Print opens it on this queue, in both
// languages, for the eye (only with DESKMATE_SHOTS_DIR set).
TEST_F(PrintQueueTest, PrintDialogShotsInBothLanguages) {
    const QByteArray folder = qgetenv("DESKMATE_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "DESKMATE_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    QDir().mkpath(out);
    for (const char* language : {"ENG", "JPN"}) {
        settings::LoadAppConfig(std::string(DESKMATE_SOURCE_DIR "/resources/ini/") + language);
        QTranslator qt;
        if (QLatin1String(language) == QLatin1String("JPN") &&
            qt.load(QStringLiteral("qt_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&qt);
        }
        platform::QtDialogs dialogs;
        TfrmImg window(dialogs);
        ReceivedSheet sheet;
        sheet.body = QImage(800, 600, QImage::Format_RGB888);
        sheet.body.fill(qRgb(255, 255, 255));
        sheet.scanWidth = 800;
        sheet.scanHeight = 600;
        window.SetBoard({.modelCode = 0x52}, false);
        window.SetScanSize(800, 600);
        window.SetupMode(false, {0, 0});
        window.SizeWindow();
        window.ComposeAndDisplay(sheet);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QPrintDialog*>(widget);
                if (dialog == nullptr || !dialog->isVisible()) continue;
                shown = true;
                dialog->grab().save(out +
                                    QStringLiteral("/print-%1.png").arg(QLatin1String(language)));
                dialog->reject();
            }
        });
        window.Print1->trigger();
        EXPECT_TRUE(shown) << language;
        QCoreApplication::removeTranslator(&qt);
    }
}

}  // namespace
}  // namespace deskmate::imagewin
