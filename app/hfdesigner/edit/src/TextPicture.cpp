/*
 * Builds the pictures and font sizes for text placed on a board strip. Every measurement goes
 * through a white RGB32 canvas set to 96 dots per inch, so QFontMetrics measures as the board lays
 * text out. BoardFont turns points into a pixel size. DigitHeight and MaxFontSize scale a point
 * size to fit an area's height, and TrimToStripWidth shortens a line until it fits across the
 * strip. RenderTextPicture draws CR LF separated lines and then crops the result to the extent the
 * glyphs use.
 */
#include "hfedit/TextPicture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "hfdesigner/HfTypes.h"

namespace deskmate::hfedit {
namespace {

constexpr int kDotsPerInch = 96;
// QImage's resolution in dots per metre for 96 dots per inch.
constexpr int kDotsPerMetre = 3780;

// Sizes below 1 are raised to 1, so a zero or negative request still gives a usable 1 x 1 white
// image rather than a null one.
QImage Canvas(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    image.fill(Qt::white);
    return image;
}

}  // namespace

// Rounds to the nearest pixel: 11 points gives (1056 + 36) / 72 = 15, where the exact value is
// 14.67. Any result below 1 becomes 1.
QFont BoardFont(const QString& family, int points, bool bold, bool italic) {
    QFont font(family);
    // Points at 96 dots per inch, rounded as the system's MulDiv does.
    font.setPixelSize(std::max(1, (points * kDotsPerInch + 36) / 72));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int DigitHeight(const QFont& font) {
    const QImage canvas = Canvas(1, 1);
    // The full line height (ascent plus descent) measured against the 96 dpi canvas, not against
    // the screen's resolution.
    return QFontMetrics(font, &canvas).height();
}

int MaxFontSize(int areaDots, int points, int digitHeight) {
    if (digitHeight <= 0) return points;
    // Scales in proportion: an area of 140 dots at 10 points with a digit height of 20 gives 70.
    // The 64-bit product keeps large values from overflowing int, and a height of zero or less
    // returns `points` unchanged.
    return static_cast<int>(std::int64_t{areaDots} * points / digitHeight);
}

QString TrimToStripWidth(const QString& text, const QFont& font) {
    const QImage canvas = Canvas(1, 1);
    const QFontMetrics metrics(font, &canvas);
    // Leaves half a line height of margin: with a line height of 20 the limit is 1500 - 10 = 1490
    // dots.
    const int limit = hfdesigner::kStripWidth - metrics.height() / 2;
    QString trimmed = text;
    while (!trimmed.isEmpty() && metrics.horizontalAdvance(trimmed) > limit) trimmed.chop(1);
    return trimmed;
}

QImage RenderTextPicture(const QString& text, const QFont& font, QRgb colour, int areaDots) {
    QImage canvas = Canvas(hfdesigner::kStripWidth, areaDots);
    const QFontMetrics metrics(font, &canvas);
    // The appended CR LF always leaves an empty last piece, which the loop skips: "a\r\nb" gives
    // "a", "b", "". Empty text still draws one empty line, and text ending in CR LF draws a
    // trailing blank line.
    const QStringList pieces = (text + QStringLiteral("\r\n")).split(QStringLiteral("\r\n"));
    int y = 0;
    QString widest;
    int widestAdvance = -1;
    {
        // The painter lives in its own scope so it has finished with `canvas` before the canvas is
        // copied below.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(colour));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString& piece = pieces[i];
            const bool last = i == pieces.size() - 1;
            if (last && piece.isEmpty()) break;
            // Draws on the baseline, so each line's top sits at y.
            painter.drawText(0, y + metrics.ascent(), piece);
            y += metrics.height();
            const int advance = metrics.horizontalAdvance(piece);
            // On equal advances the later line wins, and its last character decides the overhang
            // added below.
            if (advance >= widestAdvance) {
                widestAdvance = advance;
                widest = piece;
            }
        }
    }
    // The glyph extent: every advance, and for the last character its overhang (or the space
    // after it) taken as positive.
    int width = std::max(widestAdvance, 0);
    if (!widest.isEmpty()) {
        const int c = metrics.rightBearing(widest.back());
        // A negative right bearing c adds 2|c|, for example c = -3 adds 6. A positive one adds
        // nothing.
        width += std::abs(c) - c;
    }
    width = std::max(width, 1);
    const int height = std::max(y, 1);
    QImage picture = Canvas(width, height);
    QPainter painter(&picture);
    // Copies the canvas at the origin, clipped to the picture. If the lines run past `areaDots`,
    // the extra rows stay white from Canvas's fill.
    painter.drawImage(0, 0, canvas);
    return picture;
}

}  // namespace deskmate::hfedit
