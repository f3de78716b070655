// A text item's picture in board dots, and the dialog's size and width limits.

#include <gtest/gtest.h>

#include "GuiApp.h"
#include "hfedit/TextPicture.h"

namespace deskmate::hfedit {
namespace {

const QString kFace = QStringLiteral("DejaVu Sans");

// Bounding box of the pixels that are not white.
QRect Ink(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(TextPicture, LinesAreStackedAndThePictureFitsTheirGlyphs) {
    test::GuiApp();
    const QFont font = BoardFont(kFace, 20, false, false);
    const QImage one = RenderTextPicture(QStringLiteral("Minutes"), font, qRgb(0, 0, 255), 140);
    const QImage two =
        RenderTextPicture(QStringLiteral("Minutes\r\nRoom 3"), font, qRgb(0, 0, 255), 140);
    // 20 points at 96 dots per inch: a line about 31 dots high.
    EXPECT_GE(one.height(), 27);
    EXPECT_LE(one.height(), 36);
    EXPECT_EQ(two.height(), 2 * one.height());
    EXPECT_EQ(two.width(), one.width());  // "Minutes" is the wider line
    const QRect ink = Ink(two);
    ASSERT_FALSE(ink.isNull());
    EXPECT_LT(ink.right(), two.width());
    EXPECT_GE(ink.bottom(), one.height());  // the second line is drawn below the first
    // Text in the lightest colour the dialog gives stays distinct from white.
    const QImage light = RenderTextPicture(QStringLiteral("X"), BoardFont(kFace, 24, true, false),
                                           qRgb(254, 255, 255), 140);
    EXPECT_FALSE(Ink(light).isNull());
}

TEST(TextPicture, APictureNeverOutgrowsTheStripItIsDrawnOn) {
    test::GuiApp();
    const QFont font = BoardFont(kFace, 24, false, false);
    const QImage tall = RenderTextPicture(QStringLiteral("1\r\n2\r\n3\r\n4\r\n5"), font, 0, 50);
    // Five lines are measured, but only what the 50-dot canvas held is drawn.
    EXPECT_GT(tall.height(), 50);
    EXPECT_TRUE(Ink(tall.copy(0, 50, tall.width(), tall.height() - 50)).isNull());
}

TEST(TextPicture, SizeLimitFollowsTheAreaAndWidthLimitCutsTheEnd) {
    test::GuiApp();
    const QFont font = BoardFont(kFace, 20, false, false);
    const int h1 = DigitHeight(font);
    ASSERT_GT(h1, 0);
    const int header = MaxFontSize(140, 20, h1);
    const int footer = MaxFontSize(50, 20, h1);
    EXPECT_EQ(header, 140 * 20 / h1);
    EXPECT_NEAR(static_cast<double>(footer) / header, 50.0 / 140.0, 0.05);

    const QString longText(400, QLatin1Char('W'));
    const QString trimmed = TrimToStripWidth(longText, font);
    EXPECT_LT(trimmed.size(), longText.size());
    EXPECT_TRUE(longText.startsWith(trimmed));
    const QImage picture = RenderTextPicture(trimmed, font, 0, 140);
    EXPECT_LE(picture.width(), 1500 - h1 / 2 + 4);
    EXPECT_EQ(TrimToStripWidth(QStringLiteral("short"), font), QStringLiteral("short"));
}

}  // namespace
}  // namespace deskmate::hfedit
