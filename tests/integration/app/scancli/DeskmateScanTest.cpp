// deskmate-scan as a user or a script runs it: a separate process, the real source manager and
// data sources, Tovel, and the board simulator of this test on a socket.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "sim/SheetImage.h"
#include "twain/Palette.h"

namespace deskmate::testing {
namespace {

using namespace std::chrono_literals;

// Result of one run of the program: exitCode stays -1 when the run timed out and becomes -2 when
// the process crashed, so neither can be taken for a real status.
struct ScanRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class DeskmateScanTest : public ::testing::Test {
  protected:
    // Qt needs one application object before QProcess and image loading. argc and argv are static
    // because that object keeps referring to them. The null check lets the derived fixture's suite
    // reuse the object already made.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "deskmate_scan_integration_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    }

    // Each test gets a fresh temporary folder, so the socket path and the output folder never
    // carry anything over from an earlier test.
    void SetUp() override {
        socket = QString::fromStdString((dir.Path() / "board").string());
        out = QString::fromStdString((dir.Path() / "out").string());
        QDir().mkpath(out);
    }

    // Builds the named model's simulator with 20 ms per step and a 200 ms scan, sets its colour
    // mode, and listens on this test's socket. A failed start is recorded without stopping the
    // test.
    sim::BoardSimulator& Boot(const char* model, bool colour = true) {
        board = std::make_unique<sim::BoardSimulator>(*sim::BoardModel::ForName(model));
        auto timings = sim::BoardTimings::Uniform(20ms);
        timings.scan = 200ms;
        board->SetTimings(timings);
        board->SetSetting(protocol::Code::ColorMode, colour ? 1 : 0);
        std::string error;
        EXPECT_TRUE(board->Start(socket.toStdString(), &error)) << error;
        return *board;
    }

    ScanRun Scan(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at this test's simulator instead of any real board.
        env.insert(protocol::kSimulatorEnvVar, socket);
        // A private config folder, so no user settings change the run.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.Path() / "config").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DESKMATE_TWAIN_IMAGE_WAIT_MS", "3000");
        // Removed so values set in the shell that starts the tests cannot reach the program.
        env.remove("DESKMATE_TWAIN_PATH");
        env.remove("DESKMATE_TWAIN_IMAGE");
        process.setProcessEnvironment(env);
        process.start(DESKMATE_SCAN_PATH, arguments);
        ScanRun run;
        // Gives the program 90 seconds. On a timeout it is killed and reaped, and the run comes
        // back with exitCode -1 and no output.
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The failure's one line, its exit code, and nothing left in the output folder.
    void ExpectFailure(const ScanRun& run, int code, const QString& line) const {
        // Every refusal must print nothing on standard output, which scripts read a path from, and
        // must leave the output folder empty.
        EXPECT_EQ(run.exitCode, code) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("deskmate-scan: " + line)) << run.err.toStdString();
        EXPECT_TRUE(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << QDir(out).entryList().join(", ").toStdString();
    }

    TempDir dir;
    QString socket;
    QString out;
    // Declared last so it is destroyed first: the simulator is gone before the temporary folder
    // holding its socket is removed.
    std::unique_ptr<sim::BoardSimulator> board;
};

TEST_F(DeskmateScanTest, WritesTheBoardsSheetPixelForPixel) {
    Boot("R-30T");
    // The image the simulator will send, read before the program asks for it.
    const auto expected = board->ExpectedImage();
    const QString path = out + "/sheet.png";
    const ScanRun run = Scan({"-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, path + "\n");  // only the path: scripts read it
    // Nor is the transport's announcement of its listener moved to the messages.
    EXPECT_FALSE(run.err.contains("Start listening")) << run.err.toStdString();
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The board's density, for programs that print or measure the sheet.
    EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 200);
    EXPECT_EQ(qRound(image.dotsPerMeterY() * 0.0254), 200);
    // The R-30's bitmap is its line bytes through the colour palette, padded white to 32.
    ASSERT_EQ(image.width(), (expected.width + 31) & ~31);
    ASSERT_EQ(image.height(), expected.height);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb want = qRgb(255, 255, 255);
            if (x < expected.width) {
                const twain::Rgb rgb = twain::PaletteEntry(
                    true, expected.bytes[std::size_t(y) * expected.width + std::size_t(x)]);
                want = qRgb(rgb.red, rgb.green, rgb.blue);
            }
            ASSERT_EQ(image.pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(DeskmateScanTest, AV8IsScannedThroughItsOwnSource) {
    Boot("V-8", false);
    const QString path = out + "/v8.png";
    const ScanRun run = Scan({"--output", path, "--format", "png"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(path);
    // The run is in mono (colour false), and only the height is checked against the simulator's
    // sheet.
    EXPECT_EQ(image.height(), board->Sheet().height()) << run.err.toStdString();
}

TEST_F(DeskmateScanTest, NoBoard) {
    // No simulator is started, so nothing answers on the socket: status 2.
    ExpectFailure(Scan({"-o", out + "/x.png"}), 2, "no board found");
}

TEST_F(DeskmateScanTest, BoardInFirmwareUpdateMode) {
    Boot("R-30T").SetUpdateMode(true);
    // Update mode and a busy board both end with status 3, each with its own message.
    ExpectFailure(Scan({"-o", out + "/x.png"}), 3, "the board is in firmware-update mode");
}

TEST_F(DeskmateScanTest, BoardBusyPrinting) {
    Boot("R-30T").SetState(2);
    ExpectFailure(Scan({"-o", out + "/x.png"}), 3,
                  "the board did not scan: Scanning and print is in progress...");
}

TEST_F(DeskmateScanTest, BoardRemovedMidScan) {
    // The first SendImage packet is cut off, which the program must report with status 4.
    Boot("R-30T").InjectFault(sim::Fault::UnplugMidImage, 1,
                              protocol::ToByte(protocol::Code::SendImage));
    ExpectFailure(Scan({"-o", out + "/x.png"}), 4, "the board was removed during the scan");
}

TEST_F(DeskmateScanTest, FileThatCannotBeWrittenLeavesNothing) {
    Boot("R-30T");
    // A folder stands where the file should go: the scan runs, the write fails, and neither a
    // partial file nor the save's temporary is left.
    QDir().mkpath(out + "/taken.png");
    const ScanRun run = Scan({"-o", out + "/taken.png"});
    EXPECT_EQ(run.exitCode, 5) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("deskmate-scan: cannot write " + out + "/taken.png"));
    // Only the blocking folder remains, and it is still empty, so nothing was written inside it
    // either.
    EXPECT_EQ(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"taken.png"});
    EXPECT_TRUE(QDir(out + "/taken.png").isEmpty());
}

TEST_F(DeskmateScanTest, SavedFileTakesTheUmaskOrKeepsTheReplacedFilesMode) {
    Boot("R-30T");
    // The program inherits the mask, as from a shell's `umask 022`.
    const mode_t previous = ::umask(022);
    const QString fresh = out + "/new.png";
    const QString kept = out + "/kept.png";
    QFile old(kept);
    EXPECT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    EXPECT_EQ(::chmod(QFile::encodeName(kept).constData(), 0664), 0);
    const ScanRun first = Scan({"-q", "-o", fresh});
    const ScanRun second = Scan({"-q", "-o", kept});
    ::umask(previous);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    auto modeOf = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    // A new file gets 0666 & ~022 = 0644. The replaced file keeps the 0664 set above instead of
    // taking the mask.
    EXPECT_EQ(modeOf(fresh), 0644u);
    EXPECT_EQ(modeOf(kept), 0664u);
    EXPECT_FALSE(QImage(kept).isNull());
    // Hidden entries are listed too, so a leftover temporary whose name starts with a dot would
    // fail the test.
    EXPECT_EQ(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{"kept.png", "new.png"}));
}

TEST_F(DeskmateScanTest, CommandLineRefusals) {
    // No board is booted here, so each refusal comes without any board: status 1 for the command
    // line and 5 for the folder, not 2 for no board.
    ExpectFailure(Scan({"-o", out + "/x.tiff"}), 1, "unknown format 'tiff'");
    ExpectFailure(Scan({"--frobnicate"}), 1, "unknown option '--frobnicate'");
    // A folder that is not there is named as missing, not as one we may not write.
    ExpectFailure(
        Scan({"-o", out + "/missing/x.png"}), 5,
        "cannot write " + out + "/missing/x.png: the folder " + out + "/missing does not exist");
}

TEST_F(DeskmateScanTest, JpegAndPdfThroughTheImageWindowsWriters) {
    Boot("R-30T");
    const QString jpeg = out + "/sheet.jpg";
    ScanRun run = Scan({"-q", "-o", jpeg});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // JPEG is lossy, so only the height is compared.
    EXPECT_EQ(QImage(jpeg, "JPEG").height(), board->Sheet().height());
    const QString pdf = out + "/sheet";
    // The path has no extension, so --format alone chooses PDF, and the file's first five bytes
    // must be the PDF header.
    run = Scan({"-q", "--format", "pdf", "-o", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

TEST_F(DeskmateScanTest, WithoutOutputTheNameGoesToPictures) {
    Boot("R-30T");
    const QString home = QString::fromStdString((dir.Path() / "home").string());
    QDir().mkpath(home + "/Pictures");
    // Set in the test process itself: Scan copies the system environment at each call, so the
    // child sees these values.
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_PICTURES_DIR", (home + "/Pictures").toUtf8());
    const ScanRun run = Scan({"-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString path = run.out.trimmed();
    // With no output given, the name starts with scan- in the pictures folder and ends in .png.
    EXPECT_TRUE(path.startsWith(home + "/Pictures/scan-")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".png"));
    EXPECT_FALSE(QImage(path).isNull());
}

// ---------------------------------------------------------------- every page of an R-35

// The sheet the R-30 series' data source delivers for the board's image: the line bytes through
// the colour palette, padded white to a multiple of 32.
QImage DeliveredSheet(const sim::BoardSimulator::ImageInfo& expected) {
    // Rows are padded to a multiple of 32 and left white past the board's own width, the same rule
    // the single-sheet test checks.
    QImage image((expected.width + 31) & ~31, expected.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const twain::Rgb rgb = twain::PaletteEntry(
                true, expected.bytes[std::size_t(y) * expected.width + std::size_t(x)]);
            image.setPixel(x, y, qRgb(rgb.red, rgb.green, rgb.blue));
        }
    }
    return image;
}

// The images of a PDF in page order, as poppler's pdfimages takes them out.
std::vector<QImage> PdfImages(const QString& pdf, const QString& folder) {
    QProcess process;
    // pdfimages numbers its files img-000.png, img-001.png and so on, so sorting by name keeps
    // page order.
    process.start("pdfimages", {"-png", pdf, folder + "/img"});
    // A failed or timed-out extraction returns nothing, which the callers' page-count assertions
    // then catch.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    std::vector<QImage> images;
    for (const QString& name : QDir(folder).entryList({"img-*.png"}, QDir::Files, QDir::Name))
        images.push_back(QImage(folder + "/" + name).convertToFormat(QImage::Format_RGB32));
    return images;
}

class DeskmateScanAllPagesTest : public DeskmateScanTest {
  protected:
    // An R-35 standing on `home` with a sheet of its own on every page; what each scanned page
    // must look like.
    std::vector<QImage> BootR35(int home) {
        // Each of the four pages gets its own generated sheet (seeds 41 to 44). The page is
        // selected before ExpectedImage, so each expected image belongs to its page.
        Boot("R-35");
        std::vector<QImage> expected;
        for (int page = 1; page <= 4; ++page) {
            board->SetSheet(sim::GenerateWhiteboard(board->Sheet().width(), board->Sheet().height(),
                                                    40u + page),
                            page);
            board->SetPage(page);
            expected.push_back(DeliveredSheet(board->ExpectedImage()));
        }
        // The board is left on home so tests can check that the scan brings it back there.
        board->SetPage(home);
        return expected;
    }
};

TEST_F(DeskmateScanAllPagesTest, OnePdfOfPagesOneToFourAndTheSheetBackWhereItStood) {
    const std::vector<QImage> expected = BootR35(3);
    const QString path = out + "/meeting.pdf";
    const ScanRun run = Scan({"--all-pages", "-o", path});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, path + "\n");
    // After scanning every page, the board must stand again on page 3, where it started.
    EXPECT_EQ(board->Page(), 3);
    const QString images = out + "/images";
    QDir().mkpath(images);
    const std::vector<QImage> pages = PdfImages(path, images);
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1 << " is not that page's sheet";
    }
}

TEST_F(DeskmateScanAllPagesTest, ImageFormatsGiveNumberedFiles) {
    const std::vector<QImage> expected = BootR35(1);
    // With an image format, --all-pages writes meeting-1.png to meeting-4.png and prints every
    // path, one per line.
    const ScanRun run = Scan({"--all-pages", "-o", out + "/meeting.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList paths;
    for (int page = 1; page <= 4; ++page)
        paths << out + QStringLiteral("/meeting-%1.png").arg(page);
    EXPECT_EQ(run.out, paths.join("\n") + "\n");
    for (int page = 1; page <= 4; ++page) {
        const QImage image = QImage(paths[page - 1]).convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(image == expected[std::size_t(page - 1)]) << page;
    }
    EXPECT_EQ(board->Page(), 1);
}

TEST_F(DeskmateScanAllPagesTest, ABoardRemovedOnPageThreeKeepsPagesOneAndTwo) {
    const std::vector<QImage> expected = BootR35(2);
    // The third image is cut off by the cable: armed once the second has gone out.
    std::thread unplugger([&] {
        std::size_t from = 0;
        for (int image = 0; image < 2; ++image) {
            const auto sent = board->WaitForPacket(sim::Direction::BoardToHost,
                                                   protocol::Code::SendImage, 60s, from);
            if (!sent) return;
            from = sent->index + 1;
        }
        board->InjectFault(sim::Fault::UnplugMidImage, 1,
                           protocol::ToByte(protocol::Code::SendImage));
    });
    const QString path = out + "/meeting.pdf";
    const ScanRun run = Scan({"--all-pages", "-o", path});
    // Joined before the checks, so the thread never outlives the board it watches.
    unplugger.join();
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.contains("deskmate-scan: page 3 failed: the board was removed"))
        << run.err.toStdString();
    // Status 4, yet the PDF path is still printed: the pages scanned before the removal stay in
    // the file.
    EXPECT_EQ(run.out, path + "\n");
    const QString images = out + "/images";
    QDir().mkpath(images);
    const std::vector<QImage> pages = PdfImages(path, images);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0] == expected[0]);
    EXPECT_TRUE(pages[1] == expected[1]);
}

TEST_F(DeskmateScanAllPagesTest, OtherBoardsHaveNoPagesToScan) {
    Boot("R-30T");
    // An R-30T has one page, so --all-pages is refused with status 3 and the folder stays empty.
    ExpectFailure(Scan({"--all-pages", "-o", out + "/x.pdf"}), 3,
                  "--all-pages needs an R-35; this board (R-30T) has one page");
}

}  // namespace
}  // namespace deskmate::testing
