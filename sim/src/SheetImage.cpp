/*
 * Makes the pictures the simulated board scans and turns them into the bytes it sends.
 * GenerateWhiteboard draws a page of pseudo-handwriting from a seed: a title, notes, a boxed
 * diagram and a bar chart. It takes all its randomness from an mt19937 seeded with that seed, so a
 * given seed draws the same page each time. LoadSheet reads a file and stretches it to the board's
 * size. EncodeLines flattens an image row by row into one byte per pixel, either grey or 3-3-2
 * colour.
 */
#include "sim/SheetImage.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <random>

namespace deskmate::sim {

namespace {

// Marker colours of a real board tray: black, blue, red, green.
constexpr std::array<QRgb, 4> kMarkers{0xFF101010, 0xFF1040C0, 0xFFD02020, 0xFF109040};

// Fills the length with words of 2 to 7 letters, each letter a cubic curve about 0.45×size wide;
// letters where i % 3 == 0, the first included, stand taller. The loop stops only once x passes
// the end, so the last word may overrun. The whole path is stroked once with the current pen.
void DrawScribbleLine(QPainter& p, std::mt19937& rng, QPointF start, qreal length, qreal size) {
    std::uniform_real_distribution<qreal> jitter(-0.5, 0.5);
    std::uniform_int_distribution<int> letters(2, 7);
    QPainterPath path;
    qreal x = start.x();
    const qreal baseline = start.y();
    while (x < start.x() + length) {
        const int n = letters(rng);
        path.moveTo(x, baseline);
        for (int i = 0; i < n; ++i) {
            // One letter: an up-stroke and a loop back down, slightly irregular.
            const qreal w = size * (0.45 + 0.2 * jitter(rng));
            const qreal h = size * (0.8 + 0.5 * jitter(rng) + (i % 3 == 0 ? 0.6 : 0.0));
            path.cubicTo(x + w * 0.2, baseline - h, x + w * 0.9, baseline - h * 0.7, x + w,
                         baseline + size * 0.1 * jitter(rng));
            x += w;
        }
        x += size * 0.6;  // word gap
    }
    p.drawPath(path);
}

}  // namespace

QImage GenerateWhiteboard(int width, int height, unsigned seed) {
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<qreal> unit(0.0, 1.0);
    // Sizes are given for a 1000-pixel-high sheet and scaled; e.g. at height 2000 the title pen is
    // 12 px wide.
    const qreal scale = height / 1000.0;

    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);

    // A title line and a few lines of notes.
    const qreal margin = width * 0.06;
    qreal y = height * 0.12;
    // seed % 4 picks the title's marker colour, so neighbouring seeds also differ in colour.
    p.setPen(QPen(QColor(kMarkers[seed % kMarkers.size()]), 6 * scale, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    DrawScribbleLine(p, rng, {margin, y}, width * 0.45, 60 * scale);
    p.drawLine(QPointF(margin, y + 20 * scale), QPointF(margin + width * 0.45, y + 20 * scale));
    p.setPen(QPen(QColor(kMarkers[0]), 4 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int line = 0; line < 6; ++line) {
        y += 90 * scale;
        const qreal indent = (line % 3 == 0) ? 0 : 50 * scale;
        p.drawEllipse(QPointF(margin + indent - 25 * scale, y - 15 * scale), 5 * scale, 5 * scale);
        DrawScribbleLine(p, rng, {margin + indent, y}, width * (0.25 + 0.2 * unit(rng)),
                         38 * scale);
    }

    // A diagram on the right: boxes joined by arrows, one of them circled in red.
    const qreal bx = width * 0.62;
    const qreal bw = width * 0.14;
    const qreal bh = height * 0.12;
    p.setPen(QPen(QColor(kMarkers[1]), 5 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The middle box is shifted 1.3 box widths right. The lines below run from the first box's
    // right edge to the middle box's top, then from its bottom to the third box's right edge.
    QRectF boxes[3] = {{bx, height * 0.15, bw, bh},
                       {bx + bw * 1.3, height * 0.45, bw, bh},
                       {bx, height * 0.7, bw, bh}};
    for (const QRectF& box : boxes) {
        p.drawRoundedRect(box, 12 * scale, 12 * scale);
        DrawScribbleLine(p, rng, box.topLeft() + QPointF(bw * 0.15, bh * 0.6), bw * 0.6,
                         30 * scale);
    }
    p.drawLine(boxes[0].center() + QPointF(bw / 2, 0), boxes[1].center() - QPointF(0, bh / 2));
    p.drawLine(boxes[1].center() + QPointF(0, bh / 2), boxes[2].center() + QPointF(bw / 2, 0));
    p.setPen(QPen(QColor(kMarkers[2]), 7 * scale, Qt::SolidLine, Qt::RoundCap));
    // The red ring lies 30 scaled units outside the middle box on every side.
    p.drawEllipse(boxes[1].adjusted(-30 * scale, -30 * scale, 30 * scale, 30 * scale));

    // A filled green bar chart at the bottom left, so colour scans have areas of colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kMarkers[3]));
    for (int i = 0; i < 5; ++i) {
        // Bar heights are 8% to 20% of the sheet height, all standing on a base line at 95%.
        const qreal h = height * (0.08 + 0.12 * unit(rng));
        p.drawRect(QRectF(margin + i * width * 0.06, height * 0.95 - h, width * 0.04, h));
    }
    // Ends the painting so everything drawn is in sheet before it is returned.
    p.end();
    return sheet;
}

// On a read failure it returns a null image and stores the reader's message when error is
// non-null. Otherwise it scales to exactly width×height, ignoring the aspect ratio.
QImage LoadSheet(const QString& path, int width, int height, QString* error) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error) *error = reader.errorString();
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::uint8_t GreyByte(QRgb pixel) {
    // qGray weights the channels by luminance rather than averaging them.
    return static_cast<std::uint8_t>(qGray(pixel));
}

std::uint8_t Colour332Byte(QRgb pixel) {
    // Top 3 red bits go to bits 7–5, top 3 green bits to 4–2, top 2 blue bits to 1–0; e.g.
    // (255,128,64) gives 0xE0 | 0x10 | 0x01 = 0xF1.
    return static_cast<std::uint8_t>((qRed(pixel) & 0xE0) | ((qGreen(pixel) >> 3) & 0x1C) |
                                     (qBlue(pixel) >> 6));
}

// Yields w×h bytes, row by row from the top, converting to RGB32 only when needed; reading w
// pixels per scan line skips any row padding.
std::vector<std::uint8_t> EncodeLines(const QImage& sheet, bool colour) {
    const QImage rgb = sheet.format() == QImage::Format_RGB32
                           ? sheet
                           : sheet.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h);
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) *out++ = colour ? Colour332Byte(line[x]) : GreyByte(line[x]);
    }
    return bytes;
}

}  // namespace deskmate::sim
