// "Scan all pages" of the whole application against the in-process R-35 simulator, a sheet of its
// own on every page: the sheet is walked with the page keys, each page is scanned through the
// board's own data source, the image window steps through the pages, saves them as one PDF (read
// back with poppler's pdfimages) or as numbered files, and the sheet goes back where it stood.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <thread>
#include <vector>

#include "BoardAppFixture.h"
#include "OffscreenScreens.h"
#include "client/TovelTransport.h"
#include "imagewin/LayeredDisplay.h"
#include "imagewin/PageStrip.h"
#include "main/AllPagesScanHost.h"
#include "protocol/Codes.h"
#include "protocol/Packet.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "sim/SheetImage.h"
#include "twain/Palette.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::protocol::Code;
using deskmate::settings::Config;
using deskmate::settings::Text;

namespace {

const bool kScreenSet = UseOffscreenScreens();

QImage Rgb32(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The sheet the R-30 series' data source delivers for the board's image: the line bytes through
// the colour palette, padded white to a multiple of 32.
QImage DeliveredSheet(const deskmate::sim::BoardSimulator::ImageInfo& expected) {
    QImage image((expected.width + 31) & ~31, expected.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const auto rgb = deskmate::twain::PaletteEntry(
                true, expected.bytes[std::size_t(y) * expected.width + std::size_t(x)]);
            image.setPixel(x, y, qRgb(rgb.red, rgb.green, rgb.blue));
        }
    }
    return image;
}

// The images of a PDF in page order, as poppler's pdfimages takes them out.
std::vector<QImage> PdfImages(const QString& pdf, const QString& folder) {
    QDir().mkpath(folder);
    QProcess process;
    process.start("pdfimages", {"-png", pdf, folder + "/img"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    std::vector<QImage> images;
    for (const QString& name : QDir(folder).entryList({"img-*.png"}, QDir::Files, QDir::Name))
        images.push_back(Rgb32(QImage(folder + "/" + name)));
    return images;
}

class AllPagesWithBoard : public WithBoard {
  protected:
    void SetUp() override {
        WithBoard::SetUp();
        UsePrivateConfigHome();
    }

    // An R-35 standing on `home` with a sheet of its own on pages 1 to 4; what each page must
    // look like in the window.
    void StartR35(int home) {
        StartWithBoard("R-35");
        board->SetSetting(Code::ColorMode, 1);
        expected.clear();
        for (int page = 1; page <= 4; ++page) {
            const QImage sheet = board->Sheet();
            board->SetSheet(
                deskmate::sim::GenerateWhiteboard(sheet.width(), sheet.height(), 70u + page), page);
            board->SetPage(page);
            expected.push_back(DeliveredSheet(board->ExpectedImage()));
        }
        board->SetPage(home);
        WaitUntilAnswersHandled();
    }

    // The panel's menu entry, as the user chooses it; returns when the run is over.
    void ScanAllPages() {
        Main().PopupMenu1->popup({0, 0});
        ASSERT_TRUE(Main().PopupMenu1->actions().contains(Main().PopListScanAllPages));
        Main().PopupMenu1->hide();
        Main().PopListScanAllPages->trigger();
        ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    }

    // Page `index` (0-based) of the window holds the board's sheet of that page.
    void ExpectPages(int count) {
        const imagewin::PageSet& pages = Image().Pages();
        ASSERT_EQ(pages.Count(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(pages.At(i).number, i + 1);
            EXPECT_TRUE(Rgb32(pages.At(i).sheet.body) == expected[std::size_t(i)])
                << "page " << i + 1 << " is not that page's sheet";
        }
    }

    imagewin::TfrmImg& Image() { return Windows().Image(); }
    imagewin::PageStrip& Strip() { return *Image().Strip(); }
    QImage Shown() { return Rgb32(Image().Display()->Layers().Base()); }

    std::vector<QImage> expected;
};

TEST_F(AllPagesWithBoard, FourPagesSteppedSavedAsOnePdfAndNumberedFilesAndTheSheetGoesHome) {
    StartR35(3);
    // Progress per page as the run goes: which page the strip names while each is scanned.
    // Meanwhile the window's menu takes no clicks and shows it.
    QStringList progress;
    bool menuLive = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!Strip().Running()) return;
        const QString text = Strip().LabelPage->text();
        if (progress.isEmpty() || progress.back() != text) progress << text;
        menuLive |= Image().ScanAllPages1->isEnabled() || Image().Save1->isEnabled();
    });
    watch.start(1);
    ScanAllPages();
    watch.stop();
    EXPECT_FALSE(menuLive);
    EXPECT_TRUE(Image().ScanAllPages1->isEnabled());
    EXPECT_TRUE(Texts().empty()) << Texts().front().toStdString();
    EXPECT_EQ(board->Page(), 3) << "the sheet is not back on the page it stood on";
    for (int page = 1; page <= 4; ++page) {
        EXPECT_TRUE(progress.contains(Text(Config().LabelScanningPage).arg(page).arg(page).arg(4)))
            << progress.join(" | ").toStdString();
    }
    ExpectPages(4);

    // Stepping: the first page is shown, forward to the last and back.
    ASSERT_TRUE(Image().isVisible());
    ASSERT_TRUE(Strip().isVisible());
    EXPECT_FALSE(Strip().ButtonStopPages->isVisible());
    EXPECT_TRUE(Shown() == expected[0]);
    EXPECT_FALSE(Strip().SpBtPagePrev->isEnabled());
    for (int page = 2; page <= 4; ++page) {
        Strip().SpBtPageNext->click();
        EXPECT_TRUE(Shown() == expected[std::size_t(page - 1)]) << page;
        EXPECT_EQ(Strip().LabelPage->text(), Text(Config().LabelPageOf).arg(page).arg(page).arg(4));
    }
    EXPECT_FALSE(Strip().SpBtPageNext->isEnabled());
    Strip().SpBtPagePrev->click();
    EXPECT_TRUE(Shown() == expected[2]);

    // Save as one PDF: a page each, in order, pixel for pixel.
    const QString pdf = Dir() + "/meeting.pdf";
    dialogs.QueueSaveAnswer({pdf, 3});
    Image().Save1->trigger();
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Image().CurrentFileName(), pdf);
    const std::vector<QImage> inPdf = PdfImages(pdf, Dir() + "/images");
    ASSERT_EQ(inPdf.size(), 4u);
    for (std::size_t i = 0; i < inPdf.size(); ++i) {
        EXPECT_TRUE(inPdf[i] == expected[i]) << "PDF page " << i + 1;
    }

    // Save as PNG: one numbered file a page.
    dialogs.QueueSaveAnswer({Dir() + "/meeting.png", 2});
    Image().Save1->trigger();
    EXPECT_TRUE(Texts().empty());
    for (int page = 1; page <= 4; ++page) {
        const QImage file(Dir() + QStringLiteral("/meeting-%1.png").arg(page));
        EXPECT_TRUE(Rgb32(file) == expected[std::size_t(page - 1)]) << page;
    }
    EXPECT_FALSE(QFileInfo::exists(Dir() + "/meeting.png"));
}

TEST_F(AllPagesWithBoard, StopBetweenPagesKeepsThePagesDoneAndTheSheetGoesHome) {
    StartR35(4);
    // Stop is pressed once the second page is in; before, the window does not close under the
    // run (only Stop ends it, bringing the sheet home).
    bool closedUnderRun = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (Image().Pages().Count() == 1 && Strip().Running()) closedUnderRun |= Image().close();
        if (Image().Pages().Count() >= 2 && Strip().ButtonStopPages->isEnabled()) {
            Strip().ButtonStopPages->click();
        }
    });
    stopper.start(1);
    ScanAllPages();
    stopper.stop();
    EXPECT_FALSE(closedUnderRun);
    EXPECT_TRUE(Texts().empty()) << Texts().front().toStdString();
    ExpectPages(2);
    EXPECT_EQ(board->Page(), 4);
    EXPECT_FALSE(Strip().ButtonStopPages->isVisible());
    EXPECT_EQ(Strip().LabelPage->text(), Text(Config().LabelPageOf).arg(1).arg(1).arg(2));
    EXPECT_TRUE(Main().ButtonsOn());
}

TEST_F(AllPagesWithBoard, ABoardRemovedOnPageThreeKeepsPagesOneAndTwoAndSaysWhichFailed) {
    StartR35(1);
    // The third image is cut off by the cable: armed once the second has gone out.
    std::thread unplugger([&] {
        std::size_t from = board->Records().size();
        for (int image = 0; image < 2; ++image) {
            const auto sent = board->WaitForPacket(deskmate::sim::Direction::BoardToHost,
                                                   Code::SendImage, 60s, from);
            if (!sent) return;
            from = sent->index + 1;
        }
        board->InjectFault(deskmate::sim::Fault::UnplugMidImage, 1,
                           deskmate::protocol::ToByte(Code::SendImage));
    });
    Main().PopListScanAllPages->trigger();
    unplugger.join();
    ExpectPages(2);
    const std::vector<QString> texts = Texts();
    const QString said =
        Text(Config().MsgPageScanErr).arg(3) + "\n" + Text(Config().MsgPagesKept).arg(2);
    EXPECT_NE(std::find(texts.begin(), texts.end(), said), texts.end());
    // What was kept is offered to save.
    EXPECT_TRUE(Image().HasUnsavedImage());
    dialogs.QueueSaveAnswer({Dir() + "/kept.pdf", 3});
    Image().Save1->trigger();
    EXPECT_EQ(PdfImages(Dir() + "/kept.pdf", Dir() + "/kept").size(), 2u);
}

// The same run against the `boardsim` program, a PNG of its own on each of the four pages
// (--page-sheet), as a user would start the simulator.
class AllPagesWithBoardsim : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ::setenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        AppTest::TearDown();
        if (m_board.state() != QProcess::NotRunning) {
            m_board.terminate();
            if (!m_board.waitForFinished(5000)) m_board.kill();
            m_board.waitForFinished(5000);
        }
        ::unsetenv("TOVEL_SIMULATOR");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    QTemporaryDir m_dir;
    QProcess m_board;
};

TEST_F(AllPagesWithBoardsim, EachPageSheetGivenToTheProgramComesBackOnItsPage) {
    // What the data source delivers for each sheet, worked out by a simulator of the same model
    // that is never started.
    const deskmate::sim::BoardModel model = *deskmate::sim::BoardModel::ForName("R-35");
    deskmate::sim::BoardSimulator reference(model);
    reference.SetSetting(Code::ColorMode, 1);
    QStringList arguments{"--model",   "R-35", "--socket",  m_dir.filePath("board.sock"),
                          "--page-ms", "20",   "--scan-ms", "20"};
    std::vector<QImage> expected;
    for (int page = 1; page <= 4; ++page) {
        const QString png = m_dir.filePath(QStringLiteral("page%1.png").arg(page));
        const QImage sheet =
            deskmate::sim::GenerateWhiteboard(model.SheetWidth(), model.SheetHeight(), 90u + page);
        ASSERT_TRUE(sheet.save(png));
        arguments << "--page-sheet" << QStringLiteral("%1=%2").arg(page).arg(png);
        reference.SetSheet(QImage(png), page);
        reference.SetPage(page);
        expected.push_back(DeliveredSheet(reference.ExpectedImage()));
    }
    m_board.start(QStringLiteral(DESKMATE_BINARY_DIR "/bin/boardsim"), arguments);
    ASSERT_TRUE(m_board.waitForStarted(5000));
    ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(m_dir.filePath("board.sock")); }));
    ::setenv("TOVEL_SIMULATOR", m_dir.filePath("board.sock").toLocal8Bit().constData(), 1);
    Start(deskmate::client::TovelTransport());
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected() && Main().ButtonsOn(); }));
    // The board in colour, as the reference.
    Main().Session().Send(deskmate::protocol::BuildPacket(Code::ColorMode, {1}),
                          deskmate::device::RetryKind::None);
    WaitUntilAnswersHandled();
    const int home = Rec().currentPage;
    ASSERT_GE(home, 1);

    Main().PopListScanAllPages->trigger();
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    EXPECT_TRUE(Texts().empty()) << Texts().front().toStdString();
    const imagewin::PageSet& pages = Windows().Image().Pages();
    ASSERT_EQ(pages.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Rgb32(pages.At(i).sheet.body) == expected[std::size_t(i)]) << "page " << i + 1;
    }
    // The board itself says where its sheet stands.
    WaitUntilAnswersHandled();
    EXPECT_EQ(Rec().currentPage, home);

    dialogs.QueueSaveAnswer({m_dir.filePath("meeting.pdf"), 3});
    Windows().Image().Save1->trigger();
    const std::vector<QImage> inPdf =
        PdfImages(m_dir.filePath("meeting.pdf"), m_dir.filePath("images"));
    ASSERT_EQ(inPdf.size(), 4u);
    for (std::size_t i = 0; i < inPdf.size(); ++i) EXPECT_TRUE(inPdf[i] == expected[i]) << i + 1;
}

struct OfferCase {
    const char* model;
    bool offered;
};

class AllPagesOffered : public AllPagesWithBoard,
                        public ::testing::WithParamInterface<OfferCase> {};

TEST_P(AllPagesOffered, OnlyAnR35OffersTheRun) {
    const OfferCase c = GetParam();
    StartWithBoard(c.model);
    Main().PopupMenu1->popup({0, 0});
    const QList<QAction*> items = Main().PopupMenu1->actions();
    // Offered, it comes after Show; otherwise the menu is as it always was.
    EXPECT_EQ(items.indexOf(Main().PopListScanAllPages),
              c.offered ? items.indexOf(Main().PopList1) + 1 : -1);
    Main().PopupMenu1->hide();
    EXPECT_EQ(Image().ScanAllPages1->isEnabled(), c.offered);
    // Disabled, it says why.
    EXPECT_EQ(Image().ScanAllPages1->toolTip() == Text(Config().HintScanAllPagesR35), !c.offered);
    if (!c.offered) {
        // Even asked directly, a board without pages gets no walk.
        const std::size_t before = board->Records().size();
        Main().PopListScanAllPagesClick();
        const std::vector<int> codes = HostCodes(before);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 13), 0);
        EXPECT_TRUE(Image().Pages().Empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Models, AllPagesOffered,
                         ::testing::Values(OfferCase{"R-35", true}, OfferCase{"R-30T", false}));

}  // namespace
