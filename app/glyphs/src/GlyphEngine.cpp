/*
 * Paints a glyph's drawing function into the rectangle an icon asks for. It draws either straight
 * into that rectangle or scaled from a design box. Pixmaps come from painting onto a transparent
 * pixmap of the requested size.
 */
#include "glyphs/GlyphEngine.h"

#include <QPainter>
#include <QPixmap>

namespace deskmate::glyphs {

void GlyphEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) {
    if (rect.isEmpty()) return;
    const bool enabled = mode != QIcon::Disabled;
    // save() and restore() keep the render hints and the transform from leaking into the caller's
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (m_design.width() <= 0) {
        m_draw(*painter, QRectF(rect), enabled);
    } else {
        painter->translate(rect.topLeft());
        const double sx = rect.width() / m_design.width();
        // A design height of 0 reuses the width scale. For example, a 100x0 design in a 200x300
        // rectangle gives sx = sy = 2 and a drawing box 150 high.
        const double sy = m_design.height() > 0 ? rect.height() / m_design.height() : sx;
        painter->scale(sx, sy);
        m_draw(*painter, QRectF(0, 0, m_design.width(), rect.height() / sy), enabled);
    }
    painter->restore();
}

QPixmap GlyphEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, pm.rect(), mode, state);
    return pm;
}

QIcon Glyph(Draw draw) {
    return QIcon(new GlyphEngine(QSizeF(), std::move(draw)));
}

QIcon Glyph(QSizeF design, Draw draw) {
    return QIcon(new GlyphEngine(design, std::move(draw)));
}

}  // namespace deskmate::glyphs
