/*
 * Draws each designer toolbar picture by hand on a 24 x 24 canvas, so no image files are needed.
 * DesignerIcon hands glyphs::Glyph a painter callback, and the callback runs Draw once for each
 * enabled state it is asked for. Each shape is stroked or filled with Ink(enabled). The red,
 * green, blue and yellow accents appear only when the picture is enabled; a disabled picture uses
 * the ink or glyphs::kGrey instead. Floppy, Arrow and Letter are shared strokes that several cases
 * of Draw build on.
 */
#include "hfwindow/DesignerIcons.h"

#include <QPainter>
#include <QPainterPath>

#include "glyphs/GlyphEngine.h"

namespace deskmate::hfwindow {
namespace {

using glyphs::Ink;

// A rounded 18 x 18 body at (3,3), with a label slot along the top edge and a shutter along the
// bottom; Save and SaveAs both start from it.
void Floppy(QPainter& p, bool enabled) {
    p.setPen(QPen(Ink(enabled), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    p.drawRect(QRectF(7, 3, 10, 6));
    p.drawRect(QRectF(6, 13, 12, 8));
}

// A curve rises from a bottom corner to the other side and ends in an arrowhead; back mirrors
// every x as 24 - x, so (19,18) becomes (5,18) and the head at (5,10) becomes (19,10).
void Arrow(QPainter& p, bool enabled, bool back) {
    p.setPen(QPen(Ink(enabled), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (back) {
        path.moveTo(19, 18);
        path.cubicTo(19, 8, 12, 7, 5, 10);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(8, 5), QPointF(5, 10), QPointF(10, 13)}));
    } else {
        path.moveTo(5, 18);
        path.cubicTo(5, 8, 12, 7, 19, 10);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(16, 5), QPointF(19, 10), QPointF(14, 13)}));
    }
}

// Changes the painter's font and pen for whatever is drawn after it in the same case; the 17-pixel
// letter is centred in the full 24 x 24 box.
void Letter(QPainter& p, bool enabled, const QString& text, bool bold, bool italic) {
    QFont font = p.font();
    font.setPixelSize(17);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(Ink(enabled));
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text);
}

// The ink is taken once for the cases that draw directly instead of through a helper.
void Draw(DesignerPicture picture, QPainter& p, bool enabled) {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Ink(enabled);
    switch (picture) {
        case DesignerPicture::Save:
            Floppy(p, enabled);
            break;
        case DesignerPicture::SaveAs:
            Floppy(p, enabled);
            p.setPen(QPen(ink, 2));
            // A diagonal stroke across the lower-right corner is all that sets SaveAs apart from
            // Save.
            p.drawLine(QPointF(14, 22), QPointF(22, 14));
            break;
        case DesignerPicture::Undo:
            Arrow(p, enabled, true);
            break;
        case DesignerPicture::Redo:
            Arrow(p, enabled, false);
            break;
        case DesignerPicture::Delete:
            p.setPen(
                QPen(enabled ? QColor(0xC0, 0x20, 0x20) : ink, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case DesignerPicture::Text:
            Letter(p, enabled, QStringLiteral("A"), true, false);
            break;
        case DesignerPicture::Image:
            p.setPen(QPen(ink, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(3, 5, 18, 14));
            // The landscape polygon takes the stroke pen set above, so its outline stays in the
            // ink colour while the fill is green.
            p.setBrush(enabled ? QColor(0x40, 0x90, 0x40) : ink);
            p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(10, 10), QPointF(15, 15),
                                     QPointF(17, 13), QPointF(20, 18)}));
            break;
        case DesignerPicture::Date:
            p.setPen(QPen(ink, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(3, 5, 18, 16));
            p.drawLine(QPointF(3, 9), QPointF(21, 9));
            // Two rows of three 3 x 2 cells: columns at x 6, 11 and 16, rows at y 12 and 16, below
            // the header line at y 9.
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < 3; ++col) {
                    p.fillRect(QRectF(6 + col * 5, 12 + row * 4, 3, 2), ink);
                }
            }
            break;
        case DesignerPicture::Color:
            p.setPen(QPen(ink, 1));
            // Two overlapping squares, offset by 6 pixels, drawn with a 1-pixel ink outline.
            p.setBrush(enabled ? QColor(0xF0, 0xC0, 0x40) : glyphs::kGrey);
            p.drawRect(QRectF(3, 3, 12, 12));
            p.setBrush(enabled ? QColor(0x40, 0x80, 0xE0) : glyphs::kGrey);
            p.drawRect(QRectF(9, 9, 12, 12));
            break;
        case DesignerPicture::Line1:
        case DesignerPicture::Line2:
        case DesignerPicture::Line3: {
            // Relies on Line1, Line2 and Line3 being consecutive enumerators: Line2 gives
            // thickness 2, a bar from y 10 that is 4 pixels high and centred on y 12.
            const int thickness =
                1 + static_cast<int>(picture) - static_cast<int>(DesignerPicture::Line1);
            p.fillRect(QRectF(3, 12 - thickness, 18, thickness * 2), ink);
            break;
        }
        case DesignerPicture::Grid:
            p.setPen(QPen(ink, 1));
            // Five lines each way, at 4, 8, 12, 16 and 20, each running from 3 to 21.
            for (int v = 4; v <= 20; v += 4) {
                p.drawLine(QPointF(v, 3), QPointF(v, 21));
                p.drawLine(QPointF(3, v), QPointF(21, v));
            }
            break;
        case DesignerPicture::TextColor:
            Letter(p, enabled, QStringLiteral("A"), false, false);
            // The colour bar sits under the plain letter, between y 20 and y 23.
            p.fillRect(QRectF(4, 20, 16, 3), enabled ? QColor(0xD0, 0x20, 0x20) : ink);
            break;
        case DesignerPicture::Bold:
            Letter(p, enabled, QStringLiteral("B"), true, false);
            break;
        case DesignerPicture::Italic:
            Letter(p, enabled, QStringLiteral("I"), false, true);
            break;
    }
}

}  // namespace

// The lambda captures the picture by value, so the icon can be redrawn after this call returns;
// the rectangle argument is ignored because every shape uses fixed 24 x 24 coordinates.
QIcon DesignerIcon(DesignerPicture picture) {
    return glyphs::Glyph(QSizeF(24, 24), [picture](QPainter& p, const QRectF&, bool enabled) {
        Draw(picture, p, enabled);
    });
}

}  // namespace deskmate::hfwindow
