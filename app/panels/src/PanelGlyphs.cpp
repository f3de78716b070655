/*
 * Draws every picture the panels use as a QIcon. Each one is built by glyphs::Glyph from a lambda
 * that paints on a design box and receives the painter, the box and an enabled flag. Pictures that
 * ignore the flag look the same in every state. The colour button, the indicator and the page
 * display choose their drawing from an index, which is how PictureBox picture lists call them.
 * Lamp and Stroke are shared by several glyphs.
 */
#include "panels/PanelGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <functional>

#include "glyphs/GlyphEngine.h"

namespace deskmate::panels {

namespace {

using glyphs::Glyph;
using glyphs::Ink;
using glyphs::kGrey;
using glyphs::kInk;
using glyphs::kPaper;

// Button glyphs are designed on a 40 x 40 box, the small ones on 16 x 16.
constexpr QSizeF kButtonBox(40, 40);
// kSmallBox is the design box for the close button, the indicators and the mini icon.
constexpr QSizeF kSmallBox(16, 16);

// Fill colours for a lit lamp, an unlit lamp and the blinking mark.
const QColor kLampOn(0x30, 0xD0, 0x50);
const QColor kLampOff(0x50, 0x58, 0x60);
const QColor kMark(0xFF, 0x90, 0x20);

// Round caps and joins, with the colour chosen by Ink from the enabled flag.
QPen Stroke(bool enabled, double width) {
    return QPen(Ink(enabled), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Lamp(QPainter& p, QPointF centre, double radius, const QColor& colour) {
    QRadialGradient glow(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    glow.setColorAt(0, colour.lighter(160));
    glow.setColorAt(1, colour);
    p.setPen(QPen(kInk, radius * 0.18));
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);
}

// The page display, on the 181 x 28 box of the window's display: the lamp of page i (1 to 4)
// sits at x 8 + 22 (i - 1), the screen lamp at x 173, all at y 19, where the blinking mark
// (12 x 12 at the window's 27, 49, 71, 93, 192 / 104) lands on them.
constexpr std::array<double, 5> kPageLampX{8, 30, 52, 74, 173};
// Every page lamp and the screen lamp share this row.
constexpr double kPageLampY = 19;

}  // namespace

// Only index 1 counts as allowed. A disabled button is also drawn grey, even when colour is
// allowed.
QIcon ColourButtonGlyph(int index) {
    const bool allowed = index == 1;
    return Glyph(kButtonBox, [allowed](QPainter& p, const QRectF&, bool enabled) {
        const bool live = allowed && enabled;
        // Three overlapping discs, the primaries; grey ones while colour is prohibited.
        const std::array<QColor, 3> colours{
            live ? QColor(0xE0, 0x30, 0x30, 0xC0) : QColor(0x70, 0x70, 0x70, 0xA0),
            live ? QColor(0x20, 0xB0, 0x40, 0xC0) : QColor(0x98, 0x98, 0x98, 0xA0),
            live ? QColor(0x20, 0x60, 0xE0, 0xC0) : QColor(0xC0, 0xC0, 0xC0, 0xA0)};
        const std::array<QPointF, 3> centres{QPointF(20, 14), QPointF(14, 24), QPointF(26, 24)};
        p.setPen(QPen(Ink(live), 1.2));
        for (std::size_t i = 0; i < colours.size(); ++i) {
            p.setBrush(colours[i]);
            p.drawEllipse(centres[i], 8.5, 8.5);
        }
    });
}

// Index 1 draws the lit lamp and any other index the unlit one; the enabled flag is ignored.
QIcon IndicatorPicture(int index) {
    const bool on = index == 1;
    return Glyph(kSmallBox, [on](QPainter& p, const QRectF&, bool) {
        Lamp(p, QPointF(8, 8), 5.5, on ? kLampOn : kLampOff);
    });
}

// Indexes 1 to 4 light that page's number and lamp, and 5 lights the screen's. Any other index,
// such as 0, lights none of them. The loop visits all five positions in kPageLampX through page -
// 1.
QIcon PagePicture(int index) {
    return Glyph(QSizeF(181, 28), [index](QPainter& p, const QRectF&, bool) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0x28, 0x30, 0x38));
        p.drawRoundedRect(QRectF(0.5, 0.5, 180, 27), 4, 4);
        QFont font;
        font.setBold(true);
        font.setPixelSize(9);
        p.setFont(font);
        for (int page = 1; page <= 5; ++page) {
            const double x = kPageLampX[static_cast<std::size_t>(page - 1)];
            const bool lit = page == index;
            // Pages 1 to 4 show their number centred in a 12 x 11 box above the lamp.
            if (page < 5) {
                p.setPen(lit ? kPaper : kGrey);
                p.drawText(QRectF(x - 6, 1, 12, 11), Qt::AlignCenter, QString::number(page));
            } else {
                // The projection screen: a framed sheet on a stand.
                p.setPen(QPen(lit ? kPaper : kGrey, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(x - 6, 3, 12, 6));
                p.drawLine(QPointF(x, 9), QPointF(x, 11));
            }
            Lamp(p, QPointF(x, kPageLampY), 4.5, lit ? kLampOn : kLampOff);
        }
        // A rule from the last sheet page to the screen: the sheet runs on past page 4.
        p.setPen(QPen(kGrey, 1, Qt::DotLine));
        p.drawLine(QPointF(kPageLampX[3] + 10, kPageLampY),
                   QPointF(kPageLampX[4] - 10, kPageLampY));
    });
}

// A 12 x 12 disc, the same size as the R35 form's mark box.
QIcon BlinkMarkPicture() {
    return Glyph(QSizeF(12, 12), [](QPainter& p, const QRectF&, bool) {
        p.setPen(QPen(kPaper, 1.2));
        p.setBrush(kMark);
        p.drawEllipse(QPointF(6, 6), 5.2, 5.2);
    });
}

// The paper rectangles are filled with kPaper in every state; only the body's fill and the outline
// follow the enabled flag.
QIcon PrintGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        // A printer: paper in, body, copy out.
        p.setPen(Stroke(enabled, 1.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(13, 7, 14, 9));
        p.setBrush(enabled ? QColor(0xC8, 0xD0, 0xDA) : kPaper);
        p.drawRoundedRect(QRectF(7, 15, 26, 12), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(12, 23, 16, 11));
        p.drawLine(QPointF(15, 27), QPointF(25, 27));
        p.drawLine(QPointF(15, 30), QPointF(22, 30));
    });
}

// The path starts at the top of the circle and sweeps -180 degrees, clockwise through the right
// side, and closes back to the top, so the right half is filled dark.
QIcon DensityGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        // Half light, half dark.
        p.setPen(Stroke(enabled, 1.6));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(20, 20), 12, 12);
        QPainterPath dark;
        dark.moveTo(20, 8);
        dark.arcTo(QRectF(8, 8, 24, 24), 90, -180);
        dark.closeSubpath();
        p.setBrush(Ink(enabled));
        p.drawPath(dark);
    });
}

// The arrow points right along the sheet.
QIcon FeedGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        // The sheet with an arrow along the way it scrolls.
        p.setPen(Stroke(enabled, 1.6));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(6, 9, 28, 22), 2, 2);
        p.setPen(Stroke(enabled, 2.4));
        p.drawLine(QPointF(12, 20), QPointF(27, 20));
        p.drawLine(QPointF(22, 15), QPointF(27, 20));
        p.drawLine(QPointF(22, 25), QPointF(27, 20));
    });
}

// Fill only, with no outline: red when enabled and grey otherwise.
QIcon StopGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? QColor(0xC8, 0x30, 0x30) : kGrey);
        p.drawRoundedRect(QRectF(11, 11, 18, 18), 2.5, 2.5);
    });
}

// Two overlapping triangles pointing left. PageNextGlyph mirrors them to point right.
QIcon PagePrevGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        p.setPen(Stroke(enabled, 1.4));
        p.setBrush(Ink(enabled));
        p.drawPolygon(QPolygonF({QPointF(10, 20), QPointF(20, 11), QPointF(20, 29)}));
        p.drawPolygon(QPolygonF({QPointF(19, 20), QPointF(29, 11), QPointF(29, 29)}));
    });
}

QIcon PageNextGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        p.setPen(Stroke(enabled, 1.4));
        p.setBrush(Ink(enabled));
        p.drawPolygon(QPolygonF({QPointF(30, 20), QPointF(20, 11), QPointF(20, 29)}));
        p.drawPolygon(QPolygonF({QPointF(21, 20), QPointF(11, 11), QPointF(11, 29)}));
    });
}

// The screen rectangle hangs under a wider top bar, with a post and two feet below it.
QIcon ScreenGlyph() {
    return Glyph(kButtonBox, [](QPainter& p, const QRectF&, bool enabled) {
        // A projection screen on its stand.
        p.setPen(Stroke(enabled, 1.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 8, 26, 17));
        p.drawLine(QPointF(5, 8), QPointF(35, 8));
        p.drawLine(QPointF(20, 25), QPointF(20, 32));
        p.drawLine(QPointF(14, 34), QPointF(20, 32));
        p.drawLine(QPointF(26, 34), QPointF(20, 32));
    });
}

// Two strokes crossing in the middle of the 16 x 16 box.
QIcon CloseGlyph() {
    return Glyph(kSmallBox, [](QPainter& p, const QRectF&, bool enabled) {
        p.setPen(Stroke(enabled, 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

// A frame holding a 2 x 3 grid of small keys, 3.5 pixels apart across and 4 down.
QIcon MiniIconPicture() {
    return Glyph(kSmallBox, [](QPainter& p, const QRectF&, bool) {
        // A small key pad.
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.drawRect(QRectF(3.5 + col * 3.5, 5 + row * 4, 2.2, 2.2));
            }
        }
    });
}

// The design height of 0 leaves the height to the box the caller paints. Here that box is the
// whole dialog, whose height depends on the form. A header band 21 pixels high sits inside the
// 1-pixel border, with a separator at y 22. Pens of width 0 are cosmetic one-pixel lines, and the
// 0.5 offsets centre them on pixel rows.
QIcon BackgroundPicture() {
    // Designed for the 233-wide windows; the face grows with the window's height.
    return Glyph(QSizeF(233, 0), [](QPainter& p, const QRectF& box, bool) {
        const double w = box.width();
        const double h = box.height();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0xE0, 0xE8));
        p.drawRect(QRectF(0, 0, w, h));
        p.setBrush(QColor(0xC4, 0xCE, 0xDA));
        p.drawRect(QRectF(1, 1, w - 2, 21));
        p.setPen(QPen(QColor(0xA0, 0xAC, 0xBC), 0));
        p.drawLine(QPointF(1, 22), QPointF(w - 1, 22));
        p.setPen(QPen(QColor(0x70, 0x80, 0x94), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    });
}

}  // namespace deskmate::panels
