// The pixel operations after a scan: conversion, resample, pasting, band cuts, clean-up.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "imaging/Bands.h"
#include "imaging/Compose.h"
#include "imaging/NearWhite.h"
#include "imaging/Resample.h"
#include "imaging/Rgb24.h"

namespace deskmate::imaging {
namespace {

QImage Filled(int w, int h, QRgb colour) {
    // RGB888 is the 24-bit layout ToRgb24 produces and the resample and paste tests work on.
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// A 24-bit image whose pixel (x, y) is (x, y, x + y) modulo 256.
QImage Ramp(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x + y) & 255));
    return image;
}

TEST(ToRgb24, PaletteImageTakesItsColoursFromThePalette) {
    QList<QRgb> table;
    // 256 entries whose red steps by 1, so a wrong index shows as a wrong colour.
    for (int i = 0; i < 256; ++i) table << qRgb(i, 255 - i, (i * 7) & 255);
    // Odd widths pad rows differently; the wider ones run the four-pixel steps and every tail.
    for (int width : {1, 5, 8, 9, 10, 11, 37}) {
        QImage indexed(width, 3, QImage::Format_Indexed8);
        indexed.setColorTable(table);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) indexed.setPixel(x, y, uint(y * width + x) * 11 % 256);
        const QImage rgb = ToRgb24(indexed);
        ASSERT_EQ(rgb.format(), QImage::Format_RGB888);
        ASSERT_EQ(rgb.size(), QSize(width, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(rgb.pixel(x, y), table[(y * width + x) * 11 % 256])
                    << width << ": " << x << "," << y;
    }
}

TEST(ToRgb24, MonoAnd32BitAndNull) {
    QImage mono(9, 2, QImage::Format_Mono);
    // Index 0 is white and index 1 black; 9 pixels cross a byte boundary.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(3, 1, 1);
    const QImage fromMono = ToRgb24(mono);
    EXPECT_EQ(fromMono.pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(fromMono.pixel(4, 1), qRgb(255, 255, 255));

    // A 32-bit source must lose its fourth byte; a null image converts to null.
    QImage argb(2, 2, QImage::Format_RGB32);
    argb.fill(qRgb(10, 20, 30));
    EXPECT_EQ(ToRgb24(argb).pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_TRUE(ToRgb24(QImage()).isNull());
}

TEST(ToRgb24, ConvertingIntoATargetCleansOnlyTheRowsAsked) {
    // Rows 0 and 3 stay as scanned, rows 1-2 are cleaned; the same from a palette sheet (cleaned
    // on its colours) and from a 24-bit one (cleaned on its pixels).
    const QRgb nearWhite = qRgb(181, 200, 255);
    const QRgb edge = qRgb(180, 255, 255);
    QImage indexed(7, 4, QImage::Format_Indexed8);
    indexed.setColorTable({nearWhite, edge, qRgb(1, 2, 3)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) indexed.setPixel(x, y, uint((x + y) % 3));
    for (const QImage& source : {indexed, indexed.convertToFormat(QImage::Format_RGB888)}) {
        QImage target(7, 4, QImage::Format_RGB888);
        // 1, 2 cleans rows 1 and 2 only, as the check below expects; the target must already have
        // the source's size.
        ASSERT_TRUE(ConvertToRgb24(source, target, 1, 2));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 7; ++x) {
                const QRgb in = indexed.pixel(x, y);
                const bool cleaned = (y == 1 || y == 2) && in == nearWhite;
                EXPECT_EQ(target.pixel(x, y), cleaned ? qRgb(255, 255, 255) : in)
                    << source.format() << " " << x << "," << y;
            }
        }
    }
    QImage wrongSize(6, 4, QImage::Format_RGB888);
    wrongSize.fill(Qt::black);
    // One column short, so the call fails and leaves the target's black fill untouched.
    EXPECT_FALSE(ConvertToRgb24(indexed, wrongSize));
    EXPECT_EQ(wrongSize.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(Resample, HalfSizeTruncatesAndAveragesEachBlock) {
    // Halving truncates, so the odd column and row are dropped: 5 x 3 becomes 2 x 1, and 3001 rows
    // become 1500.
    EXPECT_EQ(HalfSize(QSize(5, 3)), QSize(2, 1));
    EXPECT_EQ(HalfSize(QSize(2000, 3001)), QSize(1000, 1500));
    QImage image = Filled(5, 3, qRgb(0, 0, 0));
    image.setPixel(0, 0, qRgb(100, 0, 4));
    image.setPixel(1, 0, qRgb(101, 0, 4));
    image.setPixel(0, 1, qRgb(100, 0, 4));
    image.setPixel(1, 1, qRgb(101, 255, 5));
    const QImage half = HalfSizeSmooth(image);
    ASSERT_EQ(half.size(), QSize(2, 1));
    // (100 + 101 + 100 + 101 + 2) / 4 = 101 (rounded half up), 255 / 4 -> 64, 17 / 4 -> 4.
    EXPECT_EQ(half.pixel(0, 0), qRgb(101, 64, 4));
    // The second block, columns 2 and 3 of rows 0 and 1, is all black; column 4 and row 2 are not
    // used.
    EXPECT_EQ(half.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(Resample, HalfSizeIsExactAcrossWidthsTheWideLoopsAndTheirTailsMeet) {
    // Every byte the mean of its 2 x 2 block rounded half up, on noise, for widths below, at and
    // beyond the vector steps (4 and 8 output pixels) and with tails of every length.
    for (int width : {2, 3, 17, 18, 19, 24, 33, 41, 64, 101}) {
        QImage image(width, 5, QImage::Format_RGB888);
        std::uint32_t noise = 12345;
        for (int y = 0; y < 5; ++y) {
            std::uint8_t* row = image.scanLine(y);
            for (int i = 0; i < width * 3; ++i) {
                // A linear congruential generator, taking its top byte.
                noise = noise * 1664525u + 1013904223u;
                row[i] = std::uint8_t(noise >> 24);
            }
        }
        const QImage half = HalfSizeSmooth(image);
        // Five rows halve to two, the fifth being dropped.
        ASSERT_EQ(half.size(), QSize(width / 2, 2));
        for (int y = 0; y < 2; ++y) {
            const std::uint8_t* t = image.constScanLine(2 * y);
            const std::uint8_t* b = image.constScanLine(2 * y + 1);
            const std::uint8_t* out = half.constScanLine(y);
            for (int i = 0; i < half.width() * 3; ++i) {
                // Output pixel i / 3 comes from source pixel 2 * (i / 3), 6 bytes per step, same
                // channel. For example, i = 4 gives j = 7, the green of pixel 2.
                const int j = (i / 3) * 6 + i % 3;
                // Adding 2 before the shift rounds the mean half up.
                ASSERT_EQ(out[i], (t[j] + t[j + 3] + b[j] + b[j + 3] + 2) >> 2)
                    << "width " << width << " row " << y << " byte " << i;
            }
        }
    }
}

TEST(Resample, UniformStaysUniformAndTheWayBackKeepsTheSize) {
    const QImage grey = Filled(37, 23, qRgb(90, 140, 200));
    // The sizes cover shrinking, enlarging, uneven ratios, an unchanged height and a single pixel.
    for (QSize size : {QSize(10, 7), QSize(18, 11), QSize(74, 46), QSize(50, 23), QSize(1, 1)}) {
        const QImage out = ResampleSmooth(grey, size);
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), qRgb(90, 140, 200)) << size.width() << " " << x;
    }
    // Half size and back: a smooth ramp comes back close to itself.
    const QImage ramp = Ramp(64, 48);
    const QImage back = ResampleSmooth(HalfSizeSmooth(ramp), ramp.size());
    ASSERT_EQ(back.size(), ramp.size());
    // A 2-pixel border is skipped; inside it red equals x in the ramp and must come back within 1.
    for (int y = 2; y < 46; ++y)
        for (int x = 2; x < 62; ++x) EXPECT_NEAR(qRed(back.pixel(x, y)), x, 1) << x;
    // A zero side gives a null image.
    EXPECT_TRUE(ResampleSmooth(ramp, QSize(0, 5)).isNull());
}

TEST(Resample, ShrinkAveragesTheCoveredArea) {
    // Three columns into one: the mean of 0, 30 and 90.
    QImage image = Filled(3, 1, 0);
    image.setPixel(1, 0, qRgb(30, 30, 30));
    image.setPixel(2, 0, qRgb(90, 90, 90));
    // (0 + 30 + 90) / 3 = 40.
    EXPECT_EQ(ResampleSmooth(image, QSize(1, 1)).pixel(0, 0), qRgb(40, 40, 40));
}

TEST(Compose, OpaquePasteClipsAndWhiteIsTransparentOnlyWhenPure) {
    QImage target = Filled(4, 3, qRgb(1, 2, 3));
    QImage layer = Filled(3, 2, qRgb(255, 255, 255));
    layer.setPixel(0, 0, qRgb(255, 255, 254));
    layer.setPixel(2, 1, qRgb(9, 9, 9));
    QImage transparent = target;
    // At (2, 1) the 3 x 2 layer covers target columns 2 to 4 and rows 1 to 2, so layer column 2
    // lands at x = 4 and is clipped.
    PasteWhiteTransparent(transparent, layer, QPoint(2, 1));  // its last column falls outside
    // One unit below white is not pure white, so it is pasted.
    EXPECT_EQ(transparent.pixel(2, 1), qRgb(255, 255, 254));
    // Layer pixel (1, 0) is white, so the target's own colour stays.
    EXPECT_EQ(transparent.pixel(3, 1), qRgb(1, 2, 3));
    EXPECT_EQ(transparent.pixel(3, 2), qRgb(1, 2, 3));  // white: the target shows through
    EXPECT_EQ(transparent.pixel(1, 1), qRgb(1, 2, 3));

    QImage opaque = target;
    // At (-1, 2) layer column 0 falls off the left and layer row 1 falls below the 3-row target.
    // Only layer pixels (1, 0) and (2, 0) land, at (0, 2) and (1, 2).
    PasteOpaque(opaque, layer, QPoint(-1, 2));
    EXPECT_EQ(opaque.pixel(0, 2), qRgb(255, 255, 255));
    EXPECT_EQ(opaque.pixel(1, 2), qRgb(255, 255, 255));
    EXPECT_EQ(opaque.pixel(2, 2), qRgb(1, 2, 3));
    EXPECT_EQ(opaque.pixel(0, 1), qRgb(1, 2, 3));
    PasteOpaque(opaque, layer, QPoint(10, 10));  // wholly outside: nothing happens
    EXPECT_EQ(opaque.pixel(3, 2), qRgb(1, 2, 3));
}

TEST(Compose, PastingAViewBackOntoItsOwnRowsLeavesASharedTargetUncopied) {
    QImage sheet = Ramp(6, 8);
    // `body` wraps rows 3 to 6 of the sheet's own pixel data without copying it.
    const QImage body(sheet.constScanLine(3), 6, 4, sheet.bytesPerLine(), sheet.format());
    QImage shared = sheet;  // as the window holds the sheet while it composes
    // Pasting a view back onto the very rows it shows changes nothing, and must not detach the
    // shared image.
    PasteOpaque(shared, body, QPoint(0, 3));
    PasteWhiteTransparent(shared, body, QPoint(0, 3));
    EXPECT_EQ(shared.constBits(), sheet.constBits());
    // Anywhere else it is an ordinary paste into a copy of its own.
    PasteOpaque(shared, body, QPoint(0, 0));
    // At row 0 the paste writes, so `shared` detaches while `sheet` keeps its ramp value, (5, 0,
    // 5) at x = 5, y = 0.
    EXPECT_NE(shared.constBits(), sheet.constBits());
    EXPECT_EQ(shared.pixel(5, 0), sheet.pixel(5, 3));
    EXPECT_EQ(sheet.pixel(5, 0), qRgb(5, 0, 5));
}

TEST(Bands, CutRowsCopiesTheRowsAndClipsTheRange) {
    const QImage ramp = Ramp(7, 10);
    // Rows 3 to 6.
    const QImage band = CutRows(ramp, 3, 4);
    ASSERT_EQ(band.size(), QSize(7, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(band.pixel(x, y), ramp.pixel(x, y + 3));
    // Starting at row 8, five rows clip to rows 8 and 9.
    EXPECT_EQ(CutRows(ramp, 8, 5).height(), 2);
    // A zero count, or a start at or past the height, gives a null image.
    EXPECT_TRUE(CutRows(ramp, 0, 0).isNull());
    EXPECT_TRUE(CutRows(ramp, 10, 1).isNull());
}

TEST(NearWhite, OnlyPixelsAbove180OnEveryChannelBecomeWhite) {
    struct Case {
        QRgb in;
        QRgb out;
    };
    // The threshold is strictly above 180 on every channel; one channel at 180 keeps the pixel as
    // it is.
    const Case cases[] = {
        {qRgb(181, 181, 181), qRgb(255, 255, 255)}, {qRgb(180, 255, 255), qRgb(180, 255, 255)},
        {qRgb(255, 180, 255), qRgb(255, 180, 255)}, {qRgb(255, 255, 180), qRgb(255, 255, 180)},
        {qRgb(200, 250, 190), qRgb(255, 255, 255)}, {qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    QImage image(int(std::size(cases)), 1, QImage::Format_RGB888);
    for (int i = 0; i < image.width(); ++i) image.setPixel(i, 0, cases[i].in);
    WhitenNearWhite(image);
    for (int i = 0; i < image.width(); ++i) EXPECT_EQ(image.pixel(i, 0), cases[i].out) << i;
}

}  // namespace
}  // namespace deskmate::imaging
