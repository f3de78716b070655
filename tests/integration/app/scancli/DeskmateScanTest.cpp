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

#include "TempDir.h"
#include "protocol/Codes.h"
#include "protocol/SimLink.h"
#include "sim/BoardSimulator.h"
#include "twain/Palette.h"

namespace deskmate::testing {
namespace {

using namespace std::chrono_literals;

struct ScanRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class DeskmateScanTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "deskmate_scan_integration_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    }

    void SetUp() override {
        socket = QString::fromStdString((dir.Path() / "board").string());
        out = QString::fromStdString((dir.Path() / "out").string());
        QDir().mkpath(out);
    }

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
        env.insert(protocol::kSimulatorEnvVar, socket);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir.Path() / "config").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DESKMATE_TWAIN_IMAGE_WAIT_MS", "3000");
        env.remove("DESKMATE_TWAIN_PATH");
        env.remove("DESKMATE_TWAIN_IMAGE");
        process.setProcessEnvironment(env);
        process.start(DESKMATE_SCAN_PATH, arguments);
        ScanRun run;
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
        EXPECT_EQ(run.exitCode, code) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("deskmate-scan: " + line)) << run.err.toStdString();
        EXPECT_TRUE(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
            << QDir(out).entryList().join(", ").toStdString();
    }

    TempDir dir;
    QString socket;
    QString out;
    std::unique_ptr<sim::BoardSimulator> board;
};

TEST_F(DeskmateScanTest, WritesTheBoardsSheetPixelForPixel) {
    Boot("R-30T");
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
    EXPECT_EQ(image.height(), board->Sheet().height()) << run.err.toStdString();
}

TEST_F(DeskmateScanTest, NoBoard) {
    ExpectFailure(Scan({"-o", out + "/x.png"}), 2, "no board found");
}

TEST_F(DeskmateScanTest, BoardInFirmwareUpdateMode) {
    Boot("R-30T").SetUpdateMode(true);
    ExpectFailure(Scan({"-o", out + "/x.png"}), 3, "the board is in firmware-update mode");
}

TEST_F(DeskmateScanTest, BoardBusyPrinting) {
    Boot("R-30T").SetState(2);
    ExpectFailure(Scan({"-o", out + "/x.png"}), 3,
                  "the board did not scan: Scanning and print is in progress...");
}

TEST_F(DeskmateScanTest, BoardRemovedMidScan) {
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
    EXPECT_EQ(modeOf(fresh), 0644u);
    EXPECT_EQ(modeOf(kept), 0664u);
    EXPECT_FALSE(QImage(kept).isNull());
    EXPECT_EQ(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{"kept.png", "new.png"}));
}

TEST_F(DeskmateScanTest, CommandLineRefusals) {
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
    EXPECT_EQ(QImage(jpeg, "JPEG").height(), board->Sheet().height());
    const QString pdf = out + "/sheet";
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
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_PICTURES_DIR", (home + "/Pictures").toUtf8());
    const ScanRun run = Scan({"-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString path = run.out.trimmed();
    EXPECT_TRUE(path.startsWith(home + "/Pictures/scan-")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".png"));
    EXPECT_FALSE(QImage(path).isNull());
}

}  // namespace
}  // namespace deskmate::testing
