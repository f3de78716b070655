#pragma once
// A text item's picture: the text drawn once, in board dots, in the text dialog's font. Needs a
// QGuiApplication (fonts); no widgets.

#include <QFont>
#include <QImage>
#include <QString>

namespace deskmate::hfedit {

// The font of `points` points as the board's strip takes it: 96 dots to the inch, whatever the
// screen, so a picture comes out the same on every desktop.
QFont BoardFont(const QString& family, int points, bool bold, bool italic);

// h1: the pixel height of the text "1" in `font`.
int DigitHeight(const QFont& font);

// The largest size whose "1" still fits an area `areaDots` high, for a font of `points` whose
// "1" is `digitHeight` high: areaDots x points / digitHeight, truncated.
int MaxFontSize(int areaDots, int points, int digitHeight);

// `text` without the characters at its end that take it wider than the strip allows
// (1500 - h1/2 dots).
QString TrimToStripWidth(const QString& text, const QFont& font);

// The picture of `text` (lines separated by CR LF): each line drawn from the left, one under the
// other, on white in `colour`, cut to the widest line's glyph extent and the lines' total height
// (the empty piece after the last line break adds none). Drawn on a 1500 x areaDots canvas:
// what lies beyond it stays white.
QImage RenderTextPicture(const QString& text, const QFont& font, QRgb colour, int areaDots);

}  // namespace deskmate::hfedit
