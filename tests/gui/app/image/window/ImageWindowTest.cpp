// The image window on its own: what a scan's sheet looks like in it, the output it hands on, the
// squeeze of the wide T-30, the fitting after a user's resize and the close question.
// With DESKMATE_SHOTS_DIR set it also saves the window as shown, in both languages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolButton>

#include "OffscreenScreens.h"
#include "imagewin/LayeredDisplay.h"
#include "imagewin/TfrmImg.h"
#include "platform/EventLoopWaiter.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"

namespace deskmate::imagewin {
namespace {

const bool kScreenSet = guifixture::UseOffscreenScreens();

QApplication& App() {
    static int argc = 1;
    static char name[] = "imagewin_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A sheet with something on every row and column: ink strokes on a light background.
QImage Sheet(int width, int height, QRgb background) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(background);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((x / 7 + y / 5) % 9 == 0) image.setPixel(x, y, qRgb(x % 256, 40, y % 200));
        }
    }
    return image;
}

ReceivedSheet PlainSheet(int width, int height) {
    ReceivedSheet sheet;
    sheet.body = Sheet(width, height, qRgb(250, 250, 250));
    sheet.scanWidth = width;
    sheet.scanHeight = height;
    return sheet;
}

// A T-30 sheet with a header of `header` rows and a footer of `footer` rows, as reception cuts it.
ReceivedSheet BandedSheet(int width, int height, int header, int footer) {
    ReceivedSheet sheet;
    sheet.whole = Sheet(width, height, qRgb(255, 255, 255));
    for (int y = 0; y < header; ++y)
        for (int x = 0; x < width; ++x) sheet.whole.setPixel(x, y, qRgb(200, 30, 30));
    for (int y = height - footer; y < height; ++y)
        for (int x = 0; x < width; ++x) sheet.whole.setPixel(x, y, qRgb(30, 30, 200));
    sheet.header = sheet.whole.copy(0, 0, width, header);
    sheet.footer = sheet.whole.copy(0, height - footer, width, footer);
    sheet.body = sheet.whole.copy(0, header, width, height - header - footer);
    sheet.scanWidth = width;
    sheet.scanHeight = height;
    sheet.headerHeight = header;
    sheet.footerHeight = footer;
    sheet.bands = true;
    return sheet;
}

class ImageWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        settings::LoadAppConfig(DESKMATE_SOURCE_DIR "/resources/ini/ENG");
        window = std::make_unique<TfrmImg>(dialogs);
    }
    void TearDown() override {
        window->SkipSaveQuestion();
        window.reset();
        platform::PumpEvents();
    }
    void ShowScan(const BoardFacts& board, const ReceivedSheet& sheet) {
        window->SetBoard(board, false);
        window->SetScanSize(sheet.scanWidth, sheet.scanHeight);
        window->SetupMode(false, {1700, 50});
        window->SizeWindow();
        window->ComposeAndDisplay(sheet);
        platform::PumpEvents();
    }

    platform::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmImg> window;
};

TEST_F(ImageWindowTest, APlainR30SheetIsShownAsReceivedAndLeavesAsItIs) {
    const ReceivedSheet sheet = PlainSheet(1400, 1000);
    ShowScan({.modelCode = 0x52}, sheet);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->Display()->Composite(), sheet.body);
    EXPECT_EQ(window->Flatten(), FlattenResult::NothingToFlatten);
    EXPECT_EQ(window->OutputImage(), sheet.body);
    EXPECT_TRUE(window->HasUnsavedImage());
    // 1920 x 1080: the sheet's height binds (trunc(990 x 0.85) = 841).
    const Size display = DefaultDisplaySize({1920, 1080}, 1000.0 / 1400.0);
    EXPECT_EQ(window->Display()->size(), QSize(display.width, display.height));
    EXPECT_EQ(window->geometry(),
              QRect((1920 - display.width - 20) / 2, 16, display.width + 20, display.height + 110));
    EXPECT_FALSE(window->SpeedButton2->isVisible());
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    EXPECT_TRUE(window->Save1->isEnabled());
    EXPECT_FALSE(window->CheckBox1->isVisible());
    EXPECT_FALSE(window->FlatDisplay()->isVisible());
}

TEST_F(ImageWindowTest, AT30SheetWithBandsIsComposedBackToTheWholeSheet) {
    for (const int header : {40, 0}) {
        const ReceivedSheet sheet = BandedSheet(900, 700, header, 30);
        ShowScan({.t30 = true, .modelCode = 0x51}, sheet);
        const LayerStack& layers = window->Display()->Layers();
        EXPECT_EQ(layers.At(kBodyLayer).position, QPoint(0, header)) << header;
        EXPECT_EQ(layers.At(kFooterLayer).position, QPoint(0, 670)) << header;
        EXPECT_EQ(window->Display()->Composite(), sheet.whole) << header;
        ASSERT_EQ(window->Flatten(), FlattenResult::Flattened) << header;
        EXPECT_EQ(window->FlatDisplay()->Layers().Base(), sheet.whole) << header;
        // A T-30 that is not wide offers no squeeze: output keeps the scan's size.
        EXPECT_FALSE(window->SpeedButton2->isEnabled());
        EXPECT_EQ(window->OutputImage().size(), QSize(900, 700));
    }
}

// At high resolution in projection mode the body was searched at half size and comes back at
// full size over the whole image. With the header/footer setting off there are no bands: the
// body starts at the top even though the board still reports band heights.
TEST_F(ImageWindowTest, AHalvedProjectionBodyWithoutBandsGoesBackToTheTop) {
    ReceivedSheet sheet;
    sheet.whole = QImage(900, 700, QImage::Format_RGB888);
    sheet.whole.fill(qRgb(235, 235, 235));  // as scanned, not cleaned
    sheet.body = QImage(450, 350, QImage::Format_RGB888);
    sheet.body.fill(qRgb(20, 160, 40));
    sheet.scanWidth = 900;
    sheet.scanHeight = 700;
    sheet.headerHeight = 280;
    sheet.footerHeight = 100;
    sheet.projection = true;
    sheet.resolution = 1;
    ShowScan({.t30 = true, .modelCode = 0x51}, sheet);
    const QImage base = window->Display()->Layers().Base().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(base.size(), QSize(900, 700));
    for (const int row : {0, 279, 280, 699})
        EXPECT_EQ(base.pixel(450, row), qRgb(20, 160, 40)) << "row " << row;
}

TEST_F(ImageWindowTest, TheWideT30SqueezesItsOutputAndItsBands) {
    const ReceivedSheet sheet = BandedSheet(1600, 900, 40, 40);
    ShowScan({.t30 = true, .modelCode = 0x57}, sheet);
    EXPECT_TRUE(window->SpeedButton2->isEnabled());
    EXPECT_FALSE(window->SqueezeState().on);
    const int plainWidth = window->Display()->width();
    EXPECT_EQ(window->OutputImage().size(), QSize(1600, 900));

    window->SpeedButton2->click();
    EXPECT_TRUE(window->SqueezeState().on);
    EXPECT_LT(window->Display()->width(), plainWidth);
    EXPECT_DOUBLE_EQ(window->Ratio(), 900.0 / 1200.0);
    EXPECT_EQ(window->OutputImage().size(), QSize(1200, 900));
    const LayerStack& layers = window->Display()->Layers();
    EXPECT_EQ(layers.At(kHeaderLayer).image.size(), QSize(1600, 40));  // bands keep their size

    window->SpeedButton2->click();  // and back
    EXPECT_EQ(layers.At(kHeaderLayer).image, sheet.header);
    EXPECT_EQ(window->Display()->width(), plainWidth);

    // While an acquisition runs the button takes no clicks.
    window->EnableMenu(false);
    EXPECT_FALSE(window->SpeedButton2->isEnabled());
    window->EnableMenu(true);
    EXPECT_TRUE(window->SpeedButton2->isEnabled());
}

TEST_F(ImageWindowTest, TheSqueezeIsNotOfferedForTheV8AndTheR35) {
    for (const BoardFacts board :
         {BoardFacts{.v8 = true, .modelCode = 0x57}, BoardFacts{.r35 = true, .modelCode = 0x57}}) {
        ShowScan(board, PlainSheet(800, 600));
        EXPECT_FALSE(window->SpeedButton2->isEnabled());
    }
}

TEST_F(ImageWindowTest, AUserResizeFitsTheDisplayOrSnapsToTheMinimum) {
    ShowScan({.modelCode = 0x52}, PlainSheet(1400, 1050));
    window->resize(720, window->height());
    window->FitToWindowNow();
    EXPECT_EQ(window->Display()->width(), 700);
    EXPECT_EQ(window->Display()->height(), 525);
    EXPECT_EQ(window->size(), QSize(720, 635));

    window->resize(100, 300);
    window->FitToWindowNow();
    EXPECT_EQ(window->size(), QSize(130, 90));
}

TEST_F(ImageWindowTest, ClosingAnUnsavedSheetAsksFirst) {
    ShowScan({.modelCode = 0x52}, PlainSheet(400, 300));
    dialogs.QueueAnswer(platform::Answer::No);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], QString::fromStdString(settings::Config().MsgFileNotSave));

    // While the busy cursor is up (an acquisition) it does not even ask.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EXPECT_FALSE(window->close());
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(dialogs.Texts().size(), 1u);

    dialogs.QueueAnswer(platform::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->Display()->Layers().Base().isNull());  // the scan's images are freed
}

TEST_F(ImageWindowTest, ProgressShowsTenthsOfThePercentage) {
    window->Progress(57);
    EXPECT_EQ(window->ProgressBar2->value(), 5);
}

// Not a check: the window as a user sees it, for the eye.
TEST(ImageWindowShots, PlainBandedAndSqueezedInBothLanguages) {
    const QByteArray folder = qgetenv("DESKMATE_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "DESKMATE_SHOTS_DIR not set";
    App();
    QDir().mkpath(QString::fromLocal8Bit(folder));
    for (const char* language : {"ENG", "JPN"}) {
        settings::LoadAppConfig(std::string(DESKMATE_SOURCE_DIR "/resources/ini/") + language);
        platform::ScriptedDialogs dialogs;
        struct Shot {
            const char* name;
            BoardFacts board;
            ReceivedSheet sheet;
            bool squeeze;
        };
        const Shot shots[] = {
            {"plain", {.modelCode = 0x52}, PlainSheet(1400, 1000), false},
            {"banded", {.t30 = true, .modelCode = 0x51}, BandedSheet(1200, 900, 60, 50), false},
            {"squeezed", {.t30 = true, .modelCode = 0x57}, BandedSheet(1600, 900, 60, 50), true},
        };
        for (const Shot& shot : shots) {
            TfrmImg window(dialogs);
            window.SetBoard(shot.board, false);
            window.SetScanSize(shot.sheet.scanWidth, shot.sheet.scanHeight);
            window.SetupMode(false, {1700, 50});
            window.SizeWindow();
            window.ComposeAndDisplay(shot.sheet);
            if (shot.squeeze) window.AspectChange();
            window.Progress(100);
            platform::PumpEvents();
            window.grab().save(QString::fromLocal8Bit(folder) +
                               QStringLiteral("/%1-%2.png")
                                   .arg(QLatin1String(shot.name), QLatin1String(language)));
            if (std::string(shot.name) == "plain") {
                // The File menu with its (disabled) items, in the language's texts.
                QMenu* file = window.MenuBar->actions().front()->menu();
                file->popup(window.mapToGlobal(QPoint(0, window.MenuBar->height())));
                platform::PumpEvents();
                file->grab().save(QString::fromLocal8Bit(folder) +
                                  QStringLiteral("/menu-%1.png").arg(QLatin1String(language)));
                file->hide();
            }
            window.SkipSaveQuestion();
        }
    }
}

}  // namespace
}  // namespace deskmate::imagewin
