// The control panels as built at start-up, with no board attached: their controls, texts and
// fonts, the operations the session calls, and every button refusing without a board.
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "GuiFixture.h"
#include "panels/PictureBox.h"

using namespace guifixture;
using deskmate::panels::ControlPanelForm;
using deskmate::panels::PictureBox;
using deskmate::panels::TFormCtrlR30;
using deskmate::panels::TFormCtrlR35;
using deskmate::panels::TopRowLayout;

namespace {

// A transport whose board never arrives; it counts the packets anyone tries to write.
int g_writes = 0;

// Every transport entry point returns 0 except listen, which returns 1; write also bumps g_writes,
// so a test can tell whether any button reached the transport at all.
client::TransportApi NoBoard() {
    client::TransportApi api;
    api.init = [](TovelNotify, TovelNotify) -> int32_t { return 0; };
    api.unInit = []() -> int32_t { return 0; };
    api.open = [](uint16_t, uint16_t) -> int32_t { return 0; };
    api.close = []() -> int32_t { return 0; };
    api.listen = [](TovelDataCallback) -> int32_t { return 1; };
    api.closeListen = []() -> int32_t { return 0; };
    // Each attempted write counts and reports 0, so a test that ends with g_writes at 0 proves no
    // packet left the panels.
    api.write = [](const void*, uint32_t, uint32_t, TovelProgress) -> int32_t {
        ++g_writes;
        return 0;
    };
    return api;
}

class PanelsWithoutBoard : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Reset after the fixture's own set-up but before Start, so the count begins fresh for
        // each test and includes anything written while the application starts.
        g_writes = 0;
        Start(NoBoard());
    }
    TFormCtrlR30& R30() { return Windows().R30Panel(); }
    TFormCtrlR35& R35() { return Windows().R35Panel(); }
};

}  // namespace

// Worked numbers for a 233-pixel row of 40-pixel buttons: with colour the four lefts step by 54
// (14, 68, 122, 176); without it the three step by 68 (28, 96, 164), the same lefts the
// board-driven TopRow cases expect.
TEST(TopRow, SpreadsTheButtonsEvenlyOverTheWidth) {
    const auto colour = TopRowLayout(233, 40, true);
    EXPECT_EQ((std::array{colour.print, colour.colour, colour.density, colour.last}),
              (std::array{14, 68, 122, 176}));
    const auto mono = TopRowLayout(233, 40, false);
    EXPECT_FALSE(mono.colourShown);
    EXPECT_EQ((std::array{mono.print, mono.density, mono.last}), (std::array{28, 96, 164}));
}

// Checks the layout the panels build before any board is seen: fixed geometry, initial visibility,
// window flags, configured texts and fonts.
TEST_F(PanelsWithoutBoard, ControlsSitWhereTheyBelongWithTheirTextsAndFonts) {
    struct Place {
        QWidget* widget;
        QRect geometry;
    };
    // Only the R-35 rows beyond the shared top row are listed for R35; its top-row buttons are
    // checked through the R30 entries and the close button.
    const Place places[] = {
        {R30().Image1, QRect(0, 0, 233, 108)},
        {R30().ImMiniIcon, QRect(3, 4, 16, 16)},
        {R30().SpBtPrintR30, QRect(13, 25, 40, 40)},
        {R30().SpBtColorR30, QRect(69, 25, 40, 40)},
        {R30().SpBtDensityR30, QRect(125, 25, 40, 40)},
        {R30().SpBtFeedR30, QRect(181, 25, 40, 40)},
        {R30().SpBtCloseR30, QRect(214, 3, 16, 16)},
        {R35().SpBtStopR35, QRect(181, 25, 40, 40)},
        {R35().ImPageLEDR35, QRect(25, 91, 181, 28)},
        {R35().SpBtPagePrevR35, QRect(24, 121, 40, 40)},
        {R35().SpBtPageNextR35, QRect(69, 121, 40, 40)},
        {R35().SpBtScreenR35, QRect(178, 121, 40, 40)},
        {R35().imBlinkLED, QRect(27, 104, 12, 12)},
        {R35().SpBtCloseR35, QRect(214, 3, 16, 16)},
    };
    EXPECT_EQ(R30().size(), QSize(233, 108));
    // The R-35 panel is 78 pixels taller than the R-30 one, room for the page display and its
    // three page buttons.
    EXPECT_EQ(R35().size(), QSize(233, 186));
    for (const Place& place : places) {
        EXPECT_EQ(place.widget->geometry(), place.geometry)
            << place.widget->objectName().toStdString();
    }
    EXPECT_EQ(R30().LabelCtrlPanelR30->pos(), QPoint(22, 5));
    EXPECT_EQ(R30().LabelDeviceR30->pos(), QPoint(5, 93));
    EXPECT_EQ(R30().ImColorLEDR30->y(), 68);
    EXPECT_EQ(R35().ImDensLEDR35->y(), 65);
    // The blink mark stays hidden until a page move makes it flash.
    EXPECT_TRUE(R35().imBlinkLED->isHidden());
    EXPECT_TRUE(R30().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(R30().isVisible());
    EXPECT_FALSE(R35().isVisible());

    // Texts from the configuration (the built-in Japanese ones here).
    EXPECT_EQ(R30().LabelCtrlPanelR30->text(), QStringLiteral("操作パネル"));
    EXPECT_EQ(R30().SpBtPrintR30->toolTip(), QStringLiteral("印刷"));
    EXPECT_EQ(R30().SpBtFeedR30->toolTip(), QStringLiteral("フィード"));
    EXPECT_EQ(R30().LabelDensityR30->text(), QStringLiteral("濃く"));
    EXPECT_EQ(R30().SpBtCloseR30->toolTip(), QStringLiteral("終了"));
    EXPECT_EQ(R35().SpBtStopR35->toolTip(), QStringLiteral("停止"));
    EXPECT_EQ(R35().LabelStopR35->text(), QStringLiteral("停止"));
    EXPECT_EQ(R35().SpBtPagePrevR35->toolTip(), QStringLiteral("戻し"));
    EXPECT_EQ(R35().SpBtPageNextR35->toolTip(), QStringLiteral("送り"));
    EXPECT_EQ(R35().SpBtScreenR35->toolTip(), QStringLiteral("スクリーン"));

    // The configured face: 8 points for the window, 10 for the caption, 9 for the device label.
    const QString face = QStringLiteral("ＭＳ ゴシック");
    EXPECT_EQ(R30().font().family(), face);
    EXPECT_EQ(R30().font().pointSize(), 8);
    EXPECT_EQ(R30().LabelCtrlPanelR30->font().pointSize(), 10);
    EXPECT_EQ(R35().LabelDeviceR35->font().pointSize(), 9);
    EXPECT_EQ(R35().LabelDeviceR35->font().family(), face);

    // Pictures paint at any scale: a glyph asked for at twice the size comes at twice the pixels.
    const QPixmap doubled = R30().SpBtPrintR30->icon().pixmap(QSize(36, 36), 2.0);
    EXPECT_EQ(doubled.size(), QSize(72, 72));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
}

// Calls the operations the session uses directly, with no board, and reads back what each panel
// now shows.
TEST_F(PanelsWithoutBoard, SessionOperationsDriveLampsGlyphAndPageDisplay) {
    R30().ShowColorIndicator(1);
    R30().ShowDensityIndicator(1);
    EXPECT_EQ(R30().ColourIndicatorValue(), 1);
    EXPECT_EQ(R30().DensityIndicatorValue(), 1);
    R30().ShowDensityIndicator(0);
    EXPECT_EQ(R30().DensityIndicatorValue(), 0);

    // Forbidding colour swaps the glyph to index 0, turns the colour lamp off and detaches the
    // click handler; allowing it again restores glyph 1 and the handler, but the lamp is left as
    // it is.
    R30().SetColourAllowed(false);
    EXPECT_EQ(R30().ColourGlyphIndex(), 0);
    EXPECT_EQ(R30().ColourIndicatorValue(), 0);
    EXPECT_FALSE(R30().ColourClickAttached());
    R30().SetColourAllowed(true);
    EXPECT_EQ(R30().ColourGlyphIndex(), 1);
    EXPECT_TRUE(R30().ColourClickAttached());

    // Pages 0 to 5 have a picture each; anything else shows page 1.
    for (auto [page, picture] : {std::pair{0, 0}, {3, 3}, {5, 5}, {6, 1}, {7, 1}, {-1, 1}}) {
        R35().ShowPage(page);
        EXPECT_EQ(R35().PageShown(), picture) << page;
    }
}

TEST_F(PanelsWithoutBoard, EveryButtonAsksForTheCableAndSendsNothing) {
    R30().show();
    R35().show();
    const std::vector<QToolButton*> buttons{
        R30().SpBtPrintR30,    R30().SpBtColorR30,    R30().SpBtDensityR30, R30().SpBtFeedR30,
        R35().SpBtPrintR35,    R35().SpBtColorR35,    R35().SpBtDensityR35, R35().SpBtStopR35,
        R35().SpBtPagePrevR35, R35().SpBtPageNextR35, R35().SpBtScreenR35};
    for (QToolButton* button : buttons) {
        // Cleared before every click so each button must raise exactly one dialog of its own.
        dialogs.Clear();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(dialogs.Record().size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(dialogs.Record()[0].text, QStringLiteral("USBケーブルを接続してください."));
        EXPECT_EQ(dialogs.Record()[0].caption, QStringLiteral("確認"));
    }
    // No button may reach the transport: the dialog replaces the send.
    EXPECT_EQ(g_writes, 0);
    // The close buttons need no board.
    QTest::mouseClick(R30().SpBtCloseR30, Qt::LeftButton);
    QTest::mouseClick(R35().SpBtCloseR35, Qt::LeftButton);
    EXPECT_FALSE(R30().isVisible());
    EXPECT_FALSE(R35().isVisible());
}

TEST_F(PanelsWithoutBoard, DraggingTheCaptionLabelMovesTheWindow) {
    R30().show();
    // A fixed starting position, so the expected end is simply the start plus the drag's offset.
    R30().move(200, 150);
    const QPoint start = R30().pos();
    QLabel* caption = R30().LabelCtrlPanelR30;
    // Worked drag: pressed at (4, 4) and released at (34, 24), an offset of (30, 20), so the
    // window should end 30 pixels right and 20 down.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseMove(caption, QPoint(34, 24));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(34, 24));
    EXPECT_EQ(R30().pos(), start + QPoint(30, 20));
    // Elsewhere the window stays put.
    QTest::mousePress(R30().LabelDeviceR30, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(R30().LabelDeviceR30, QPoint(40, 40));
    QTest::mouseRelease(R30().LabelDeviceR30, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(R30().pos(), start + QPoint(30, 20));
}
