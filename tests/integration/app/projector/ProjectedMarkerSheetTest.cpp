// Marker detection on sheets from the board simulator: a generated whiteboard drawing with the
// projector's rings painted where a projection would put them, scanned the way the board sends a
// colour sheet (sensor noise, 3-3-2 bytes) and turned back into 24 bits with the data source's
// palette. The detected quadrilateral is compared with the one the screen was projected onto.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <random>
#include <vector>

#include "projector/Dmposition.h"
#include "sim/BoardModel.h"
#include "sim/ProjectedMarkers.h"
#include "sim/SheetImage.h"

using deskmate::projector::ChannelOrder;
using deskmate::projector::Dmposition;
using deskmate::projector::MarkerCorners;
using deskmate::projector::MarkerSearchBoard;
using deskmate::projector::RgbImageView;
using deskmate::sim::PaintProjectedMarkers;
using deskmate::sim::ProjectedScreen;
using deskmate::sim::ProjectorMarkerLayout;

namespace {

// A T-30 as the simulator models it, and its wide variant.
const std::uint8_t kT30Code = deskmate::sim::BoardModel::ForName("T-30L")->modelCode;
const MarkerSearchBoard kStandardBoard{kT30Code, false};
const MarkerSearchBoard kWideBoard{0x57, false};

// What the scanner sees: noise on every channel, then the board's 3-3-2 colour byte, then the
// palette the data source builds (L8 for red and green, L4 for blue).
QImage Scan(const QImage& sheet, unsigned seed, double noise = 8.0) {
    static constexpr std::uint8_t kL8[8] = {0x00, 0x20, 0x40, 0x60, 0x9F, 0xBF, 0xDF, 0xFF};
    static constexpr std::uint8_t kL4[4] = {0x00, 0x40, 0xBF, 0xFF};
    const QImage rgb = sheet.convertToFormat(QImage::Format_RGB32);
    QImage scan(rgb.size(), QImage::Format_RGB888);
    // Gaussian grain from a table, picked by a cheap generator: the sheets are millions of pixels.
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0.0, noise);
    std::vector<int> table(4096);
    for (int& v : table) v = static_cast<int>(grain(rng));
    std::uint32_t pick = seed * 2654435761u + 1;
    const auto noisy = [&](int v) {
        pick ^= pick << 13;
        pick ^= pick >> 17;
        pick ^= pick << 5;
        return std::clamp(v + table[pick & 4095], 0, 255);
    };
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* out = scan.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb seen = qRgb(noisy(qRed(in[x])), noisy(qGreen(in[x])), noisy(qBlue(in[x])));
            const std::uint8_t byte = deskmate::sim::Colour332Byte(seen);
            *out++ = kL8[(byte >> 5) & 7];
            *out++ = kL8[(byte >> 2) & 7];
            *out++ = kL4[byte & 3];
        }
    }
    return scan;
}

RgbImageView ViewOf(const QImage& scan) {
    return {scan.constBits(), scan.width(), scan.height(), scan.bytesPerLine(), ChannelOrder::Rgb};
}

QPolygonF Quad(QPointF tl, QPointF tr, QPointF br, QPointF bl) {
    return QPolygonF({tl, tr, br, bl});
}

QPolygonF Rect(qreal left, qreal top, qreal width, qreal height) {
    return Quad({left, top}, {left + width, top}, {left + width, top + height},
                {left, top + height});
}

void ExpectCornersNear(const MarkerCorners& found, const QPolygonF& drawn, double tolerance) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(found.x[i], drawn[i].x(), tolerance) << "corner " << i;
        EXPECT_NEAR(found.y[i], drawn[i].y(), tolerance) << "corner " << i;
    }
}

bool IsRectangle(const MarkerCorners& c) {
    return c.y[0] == c.y[1] && c.x[1] == c.x[2] && c.y[2] == c.y[3] && c.x[0] == c.x[3];
}

// A whiteboard drawing in the middle of the sheet, inside the projected area, with the screen's
// corners (where the markers land) left clear as a user keeps them.
QImage Whiteboard(QSize sheet, QRect drawing, unsigned seed) {
    QImage board(sheet, QImage::Format_RGB32);
    board.fill(Qt::white);
    if (drawing.isEmpty()) return board;
    QPainter p(&board);
    p.drawImage(drawing.topLeft(),
                deskmate::sim::GenerateWhiteboard(drawing.width(), drawing.height(), seed));
    return board;
}

const QSize kStandardSheet(1500, 1000);
const QRect kStandardDrawing(300, 220, 900, 560);

// Zigzag pen strokes in `colour` near each corner of `quad`, running inward from 90 pixels
// beside the marker: close, but never touching it.
void ScribbleNear(QImage& sheet, const QPolygonF& quad, QColor colour) {
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int corner = 0; corner < 4; ++corner) {
        const QPointF d = inward[corner];
        const QPointF start = quad[corner] + QPointF(d.x() * 120, d.y() * 40);
        QPainterPath path(start);
        for (int k = 1; k <= 10; ++k) {
            path.lineTo(start + QPointF(d.x() * k * 14, d.y() * ((k % 2) * 28 + k * 3)));
        }
        p.drawPath(path);
    }
}

}  // namespace

TEST(ProjectedMarkerLayout, FollowsTheMarkerWindowsOnA1024x768Projector) {
    const ProjectorMarkerLayout layout = ProjectorMarkerLayout::ForScreen({1024, 768});
    EXPECT_EQ(layout.side, 27);
    EXPECT_EQ(layout.inset, 4);
    EXPECT_EQ(layout.margin, 16);
    EXPECT_EQ(layout.positions[0], QPoint(0, 16));
    EXPECT_EQ(layout.positions[1], QPoint(997, 16));
    EXPECT_EQ(layout.positions[2], QPoint(997, 725));
    EXPECT_EQ(layout.positions[3], QPoint(0, 725));
}

TEST(ProjectedMarkerSheet, EachMarkerColourOnAWhiteboardDrawing) {
    const QPolygonF screen = Rect(170, 70, 1160, 870);
    for (int colour = 0; colour <= 4; ++colour) {
        QImage sheet = Whiteboard(kStandardSheet, kStandardDrawing, 11 + colour);
        ASSERT_TRUE(PaintProjectedMarkers(sheet, {{1024, 768}, screen}, colour));
        const QImage scan = Scan(sheet, colour);
        Dmposition position;
        ASSERT_EQ(position.FindMarkers(ViewOf(scan), colour, kStandardBoard), 0);
        ASSERT_TRUE(position.Found()) << "colour " << colour;
        EXPECT_TRUE(IsRectangle(position.Corners())) << "colour " << colour;
        ExpectCornersNear(position.Corners(), screen, 6);
    }
}

TEST(ProjectedMarkerSheet, PenStrokesOfTheMarkerColourAndHeavyNoise) {
    const QPolygonF screen = Rect(120, 90, 1200, 900);
    for (int colour : {1, 2, 3, 4}) {
        // Black markers go on a sheet without the drawing: its black handwriting alone fills the
        // 100-slot blob table from the top before the lower markers are reached.
        const QRect drawing = colour == 4 ? QRect() : kStandardDrawing;
        QImage sheet = Whiteboard(kStandardSheet, drawing, 40 + colour);
        const QColor ink[] = {Qt::white, QColor(220, 20, 30), QColor(20, 170, 60),
                              QColor(20, 50, 200), QColor(15, 15, 15)};
        ScribbleNear(sheet, screen, ink[colour]);
        ASSERT_TRUE(PaintProjectedMarkers(sheet, {{1280, 960}, screen}, colour));
        const QImage scan = Scan(sheet, 100 + colour, 20.0);
        Dmposition position;
        ASSERT_EQ(position.FindMarkers(ViewOf(scan), colour, kStandardBoard), 0);
        ASSERT_TRUE(position.Found()) << "colour " << colour;
        ExpectCornersNear(position.Corners(), screen, 6);
    }
}

TEST(ProjectedMarkerSheet, SkewedProjections) {
    struct Case {
        QPolygonF screen;
        bool squared;  // every side within 2 % of straight: comes back as a rectangle
        double tolerance;
    };
    const Case cases[] = {
        {Quad({180, 80}, {1320, 74}, {1326, 934}, {174, 941}), true, 10},
        {Quad({210, 130}, {1300, 60}, {1350, 930}, {160, 965}), false, 8},
        {Quad({150, 60}, {1330, 110}, {1290, 950}, {200, 900}), false, 8},
    };
    unsigned seed = 70;
    for (const Case& c : cases) {
        QImage sheet = Whiteboard(kStandardSheet, kStandardDrawing, seed++);
        ASSERT_TRUE(PaintProjectedMarkers(sheet, {{1024, 768}, c.screen}, 1));
        const QImage scan = Scan(sheet, seed);
        Dmposition position;
        ASSERT_EQ(position.FindMarkers(ViewOf(scan), 1, kStandardBoard), 0);
        ASSERT_TRUE(position.Found()) << seed;
        EXPECT_EQ(IsRectangle(position.Corners()), c.squared) << seed;
        ExpectCornersNear(position.Corners(), c.screen, c.tolerance);
    }
}

TEST(ProjectedMarkerSheet, WideBoardAndHighResolution) {
    // The wide board: its markers must lie at least 800 and 600 pixels apart.
    const QPolygonF wide = Rect(380, 35, 1240, 930);
    QImage wideSheet = Whiteboard({2000, 1000}, {550, 200, 900, 600}, 5);
    ASSERT_TRUE(PaintProjectedMarkers(wideSheet, {{1024, 768}, wide}, 3));
    const QImage wideScan = Scan(wideSheet, 5);
    Dmposition position;
    ASSERT_EQ(position.FindMarkers(ViewOf(wideScan), 3, kWideBoard), 0);
    ASSERT_TRUE(position.Found());
    ExpectCornersNear(position.Corners(), wide, 6);

    // High resolution: the body is searched at half size and the corners come back doubled.
    const QPolygonF high = Rect(340, 140, 2320, 1740);
    QImage highSheet = Whiteboard({3000, 2000}, {600, 440, 1800, 1120}, 6);
    ASSERT_TRUE(PaintProjectedMarkers(highSheet, {{1024, 768}, high}, 2));
    const QImage half =
        Scan(highSheet, 6).scaled(1500, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(position.FindMarkers(ViewOf(half), 2, {kT30Code, true}), 0);
    ASSERT_TRUE(position.Found());
    ExpectCornersNear(position.Corners(), high, 12);
}

TEST(ProjectedMarkerSheet, MarkersOffPaintNothingAndNothingIsFound) {
    const QImage blank = Whiteboard(kStandardSheet, kStandardDrawing, 9);
    QImage sheet = blank;
    EXPECT_FALSE(PaintProjectedMarkers(sheet, {{1024, 768}, Rect(170, 70, 1160, 870)}, 5));
    EXPECT_EQ(sheet, blank);
    Dmposition position;
    ASSERT_EQ(position.FindMarkers(ViewOf(Scan(sheet, 9)), 1, kStandardBoard), 0);
    EXPECT_FALSE(position.Found());
}
