/*
 * Draws the application's icons and pictures in code with QPainter. Each icon is a lambda handed
 * to glyphs::Glyph, which calls it with a painter, a target rectangle and an enabled flag. Every
 * stroke and inset is a fraction of that rectangle, so the drawing scales with it, and Ink and
 * kGrey give the disabled look. Several glyphs start from the shared DrawBoard frame. Where an
 * index is taken, 1 selects the colour, vertical or connected variant and any other value selects
 * the alternative. The logo, background and mini pictures are plain pixmaps drawn at the requested
 * size.
 */
#include "main/Glyphs.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

#include "glyphs/GlyphEngine.h"

namespace deskmate::main {

namespace {

using glyphs::Glyph;
using glyphs::Ink;
using glyphs::kGrey;
using glyphs::kInk;
using glyphs::kPaper;

// The board: a framed sheet, as seen from the front.
void DrawBoard(QPainter& p, const QRectF& r, bool enabled) {
    // Pen and inset scale with r. For a 32-pixel square the pen is 1.92 pixels wide and the sheet
    // is inset 3.84 pixels at the sides and 5.76 at the top and bottom.
    p.setPen(QPen(Ink(enabled), r.width() * 0.06));
    p.setBrush(kPaper);
    p.drawRoundedRect(
        r.adjusted(r.width() * 0.12, r.height() * 0.18, -r.width() * 0.12, -r.height() * 0.18),
        r.width() * 0.04, r.width() * 0.04);
}

}  // namespace

QIcon ScanGlyph(int index) {
    // Only index 1 gives coloured bars; any other index gives three greys.
    const bool colour = index == 1;
    return Glyph([colour](QPainter& p, const QRectF& r, bool enabled) {
        DrawBoard(p, r, enabled);
        // Scan beam sweeping down the sheet.
        const QRectF sheet =
            r.adjusted(r.width() * 0.2, r.height() * 0.26, -r.width() * 0.2, -r.height() * 0.26);
        const QColor bars[3] = {colour ? QColor(0xE0, 0x30, 0x30) : QColor(0x30, 0x30, 0x30),
                                colour ? QColor(0x20, 0xA0, 0x40) : QColor(0x70, 0x70, 0x70),
                                colour ? QColor(0x20, 0x60, 0xE0) : QColor(0xB0, 0xB0, 0xB0)};
        // Each bar gets a third of the sheet but fills only 70% of it, leaving gaps. A 12-pixel
        // sheet gets bars 2.8 pixels tall starting at 0, 4 and 8.
        const double h = sheet.height() / 3.0;
        for (int i = 0; i < 3; ++i) {
            p.fillRect(QRectF(sheet.left(), sheet.top() + i * h, sheet.width(), h * 0.7),
                       enabled ? bars[i] : kGrey);
        }
    });
}

QIcon FeedGlyph(int index) {
    // Index 1 points the arrow down; any other index points it right.
    const bool vertical = index == 1;
    return Glyph([vertical](QPainter& p, const QRectF& r, bool enabled) {
        DrawBoard(p, r, enabled);
        // An arrow along the direction the sheet moves.
        p.setPen(QPen(Ink(enabled), r.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = r.center();
        // a is half the shaft's length; the head's two strokes start 0.4a back from the tip and
        // 0.6a to either side of the shaft.
        const double a = r.width() * 0.2;
        QPainterPath path;
        if (vertical) {
            path.moveTo(c.x(), c.y() - a);
            path.lineTo(c.x(), c.y() + a);
            path.moveTo(c.x() - a * 0.6, c.y() + a * 0.4);
            path.lineTo(c.x(), c.y() + a);
            path.lineTo(c.x() + a * 0.6, c.y() + a * 0.4);
        } else {
            path.moveTo(c.x() - a, c.y());
            path.lineTo(c.x() + a, c.y());
            path.moveTo(c.x() + a * 0.4, c.y() - a * 0.6);
            path.lineTo(c.x() + a, c.y());
            path.lineTo(c.x() + a * 0.4, c.y() + a * 0.6);
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

QColor MarkerColour(int index) {
    switch (index) {
        case 0:
            return Qt::white;
        case 1:
            return QColor(0xFF, 0, 0);
        case 2:
            return QColor(0, 0xFF, 0);
        case 3:
            return QColor(0, 0, 0xFF);
        case 4:
            return Qt::black;
        default:
            // Indexes outside 0 to 4 give an invalid QColor, which callers can test with isValid.
            return QColor();
    }
}

QIcon MarkGlyph(int index) {
    // An index with no marker colour falls back to white, so index 7 draws white corners.
    const QColor colour = MarkerColour(index).isValid() ? MarkerColour(index) : QColor(Qt::white);
    return Glyph([colour](QPainter& p, const QRectF& r, bool enabled) {
        // Four corner markers around a projected frame.
        p.setPen(QPen(Ink(enabled), r.width() * 0.04, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        const QRectF frame =
            r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
        p.drawRect(frame);
        p.setPen(QPen(Ink(enabled), r.width() * 0.03));
        p.setBrush(enabled ? colour : kGrey);
        // Each corner square is s wide and centred on a frame corner, so half of it lies outside
        // the dashed frame.
        const double s = r.width() * 0.16;
        for (QPointF corner :
             {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
            p.drawRect(QRectF(corner.x() - s / 2, corner.y() - s / 2, s, s));
        }
    });
}

QIcon SettingsGlyph() {
    return Glyph([](QPainter& p, const QRectF& r, bool enabled) {
        // A gear: a toothed ring around a hole.
        const QPointF c = r.center();
        const double outer = r.width() * 0.34;
        const double inner = r.width() * 0.25;
        QPainterPath gear;
        constexpr int kTeeth = 8;
        // Sixteen points at steps of π/8 (22.5°) alternate between the outer and inner radius,
        // giving eight teeth.
        for (int i = 0; i < kTeeth * 2; ++i) {
            const double angle = i * 3.14159265358979 / kTeeth;
            const double radius = (i % 2 == 0) ? outer : inner;
            const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
            if (i == 0)
                gear.moveTo(pt);
            else
                gear.lineTo(pt);
        }
        gear.closeSubpath();
        gear.addEllipse(c, r.width() * 0.1, r.width() * 0.1);
        // With odd-even filling the central circle lies inside the path twice, so it stays
        // unfilled and shows as a hole.
        gear.setFillRule(Qt::OddEvenFill);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink(enabled));
        p.drawPath(gear);
    });
}

QIcon ControlPanelGlyph() {
    return Glyph([](QPainter& p, const QRectF& r, bool enabled) {
        // A key pad: two rows of keys.
        p.setPen(QPen(Ink(enabled), r.width() * 0.05));
        p.setBrush(kPaper);
        const QRectF pad =
            r.adjusted(r.width() * 0.14, r.height() * 0.22, -r.width() * 0.14, -r.height() * 0.22);
        p.drawRoundedRect(pad, r.width() * 0.05, r.width() * 0.05);
        p.setBrush(Ink(enabled));
        p.setPen(Qt::NoPen);
        // Keys are one seventh of the pad wide and one fifth tall. Placing them in columns 1, 3
        // and 5 and rows 1 and 3 leaves a key-sized gap around and between them.
        const double kw = pad.width() / 7.0;
        const double kh = pad.height() / 5.0;
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                p.drawRoundedRect(
                    QRectF(pad.left() + kw * (1 + 2 * col), pad.top() + kh * (1 + 2 * row), kw, kh),
                    kw * 0.2, kw * 0.2);
            }
        }
    });
}

QIcon HelpGlyph() {
    return Glyph([](QPainter& p, const QRectF& r, bool enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ink(enabled));
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        QFont font;
        font.setBold(true);
        // The question mark's pixel size is 75% of the rectangle's height, so a 16-pixel icon uses
        // a 12-pixel font.
        font.setPixelSize(static_cast<int>(r.height() * 0.75));
        p.setFont(font);
        p.setPen(kPaper);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon MinimiseGlyph() {
    return Glyph([](QPainter& p, const QRectF& r, bool enabled) {
        p.setPen(QPen(Ink(enabled), r.height() * 0.15, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.25),
                   QPointF(r.right() - r.width() * 0.2, r.bottom() - r.height() * 0.25));
    });
}

QIcon CloseGlyph() {
    return Glyph([](QPainter& p, const QRectF& r, bool enabled) {
        p.setPen(QPen(Ink(enabled), r.height() * 0.14, Qt::SolidLine, Qt::RoundCap));
        const QRectF x =
            r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    });
}

QIcon TrayGlyph(int index) {
    const bool connected = index == 1;
    // The enabled flag is ignored: the board is always drawn enabled, and only the dot shows the
    // state, green for index 1 and grey otherwise.
    return Glyph([connected](QPainter& p, const QRectF& r, bool) {
        DrawBoard(p, r, true);
        p.setPen(Qt::NoPen);
        p.setBrush(connected ? QColor(0x20, 0xA0, 0x40) : kGrey);
        const double d = r.width() * 0.26;
        p.drawEllipse(QRectF(r.right() - d, r.bottom() - d, d, d));
    });
}

QPixmap LogoPicture(int height) {
    // The picture is four times as wide as it is tall.
    const int width = height * 4;
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setBold(true);
    font.setPixelSize(height - 2);
    // Shrink until the name fits the picture's width.
    const QString name = QStringLiteral("DESKMATE");
    // Shrinking goes one pixel at a time and stops at 6 pixels, even if the name still does not
    // fit.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(name) > width) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(pm.rect(), Qt::AlignLeft | Qt::AlignVCenter, name);
    return pm;
}

QPixmap MiniIconPicture(int size, bool connected) {
    // Maps the flag onto the tray glyph's index: true gives 1, the connected look.
    return TrayGlyph(connected ? 1 : 0).pixmap(size, size);
}

QIcon ApplicationIcon() {
    return TrayGlyph(1);
}

QColor BackgroundColour() {
    return QColor(0xD8, 0xE0, 0xE8);
}

QPixmap BackgroundPicture(int width, int height) {
    QPixmap pm(width, height);
    pm.fill(BackgroundColour());
    QPainter p(&pm);
    // The title band (top 23 rows) in a slightly darker tone, with a rule under it.
    p.fillRect(QRect(1, 1, width - 2, 22), QColor(0xC4, 0xCE, 0xDA));
    p.setPen(QColor(0xA0, 0xAC, 0xBC));
    p.drawLine(1, 22, width - 2, 22);
    p.setPen(QColor(0x70, 0x80, 0x94));
    p.drawRect(QRect(0, 0, width - 1, height - 1));
    // Keep the corner pixel the reference colour.
    p.setPen(BackgroundColour());
    p.drawPoint(0, 0);
    return pm;
}

}  // namespace deskmate::main
