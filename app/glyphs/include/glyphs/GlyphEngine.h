#pragma once
// One engine for every drawn icon of the panels: a glyph is a drawing function, painted at the
// size the widget asks for (sharp on scaled screens, greyed when disabled), with the colours the
// panels share.

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <QRectF>
#include <QSizeF>
#include <functional>

namespace deskmate::glyphs {

// Draws into `box`; `enabled` is false for the disabled look.
using Draw = std::function<void(QPainter&, const QRectF& box, bool enabled)>;

class GlyphEngine final : public QIconEngine {
  public:
    // `design` is the box the drawing is made on, mapped onto the rectangle asked for. An empty
    // design draws straight into that rectangle (the drawing scales itself). A design height of
    // 0 scales by the width alone, the box as high as the rectangle allows (a background whose
    // bands keep their height on a taller window).
    GlyphEngine(QSizeF design, Draw draw) : m_design(design), m_draw(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    // On a scaled screen the icon asks for the pixmap in device pixels: drawn at that size, the
    // glyph stays sharp instead of being blown up.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override { return new GlyphEngine(m_design, m_draw); }

  private:
    QSizeF m_design;
    Draw m_draw;
};

// A glyph drawn straight into the rectangle asked for.
QIcon Glyph(Draw draw);
// A glyph drawn on a `design` box.
QIcon Glyph(QSizeF design, Draw draw);

// The colours of the glyphs.
inline const QColor kInk(0x20, 0x30, 0x48);
inline const QColor kPaper(0xFA, 0xFA, 0xF6);
inline const QColor kGrey(0x90, 0x98, 0xA0);
// Strokes in ink, grey when disabled.
inline QColor Ink(bool enabled) {
    return enabled ? kInk : kGrey;
}

}  // namespace deskmate::glyphs
