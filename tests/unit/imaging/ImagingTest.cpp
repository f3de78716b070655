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
    QImage indexed(5, 3, QImage::Format_Indexed8);  // odd width: rows padded differently
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table << qRgb(i, 255 - i, (i * 7) & 255);
    indexed.setColorTable(table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) indexed.setPixel(x, y, uint(y * 5 + x) * 11);
    const QImage rgb = ToRgb24(indexed);
    ASSERT_EQ(rgb.format(), QImage::Format_RGB888);
    ASSERT_EQ(rgb.size(), QSize(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(rgb.pixel(x, y), table[(y * 5 + x) * 11]) << x << "," << y;
}

TEST(ToRgb24, MonoAnd32BitAndNull) {
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    mono.setPixel(3, 1, 1);
    const QImage fromMono = ToRgb24(mono);
    EXPECT_EQ(fromMono.pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(fromMono.pixel(4, 1), qRgb(255, 255, 255));

    QImage argb(2, 2, QImage::Format_RGB32);
    argb.fill(qRgb(10, 20, 30));
    EXPECT_EQ(ToRgb24(argb).pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_TRUE(ToRgb24(QImage()).isNull());
}

TEST(Resample, HalfSizeTruncatesAndAveragesEachBlock) {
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
    EXPECT_EQ(half.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(Resample, UniformStaysUniformAndTheWayBackKeepsTheSize) {
    const QImage grey = Filled(37, 23, qRgb(90, 140, 200));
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
    for (int y = 2; y < 46; ++y)
        for (int x = 2; x < 62; ++x) EXPECT_NEAR(qRed(back.pixel(x, y)), x, 1) << x;
    EXPECT_TRUE(ResampleSmooth(ramp, QSize(0, 5)).isNull());
}

TEST(Resample, ShrinkAveragesTheCoveredArea) {
    // Three columns into one: the mean of 0, 30 and 90.
    QImage image = Filled(3, 1, 0);
    image.setPixel(1, 0, qRgb(30, 30, 30));
    image.setPixel(2, 0, qRgb(90, 90, 90));
    EXPECT_EQ(ResampleSmooth(image, QSize(1, 1)).pixel(0, 0), qRgb(40, 40, 40));
}

TEST(Compose, OpaquePasteClipsAndWhiteIsTransparentOnlyWhenPure) {
    QImage target = Filled(4, 3, qRgb(1, 2, 3));
    QImage layer = Filled(3, 2, qRgb(255, 255, 255));
    layer.setPixel(0, 0, qRgb(255, 255, 254));
    layer.setPixel(2, 1, qRgb(9, 9, 9));
    QImage transparent = target;
    PasteWhiteTransparent(transparent, layer, QPoint(2, 1));  // its last column falls outside
    EXPECT_EQ(transparent.pixel(2, 1), qRgb(255, 255, 254));
    EXPECT_EQ(transparent.pixel(3, 1), qRgb(1, 2, 3));
    EXPECT_EQ(transparent.pixel(3, 2), qRgb(1, 2, 3));  // white: the target shows through
    EXPECT_EQ(transparent.pixel(1, 1), qRgb(1, 2, 3));

    QImage opaque = target;
    PasteOpaque(opaque, layer, QPoint(-1, 2));
    EXPECT_EQ(opaque.pixel(0, 2), qRgb(255, 255, 255));
    EXPECT_EQ(opaque.pixel(1, 2), qRgb(255, 255, 255));
    EXPECT_EQ(opaque.pixel(2, 2), qRgb(1, 2, 3));
    EXPECT_EQ(opaque.pixel(0, 1), qRgb(1, 2, 3));
    PasteOpaque(opaque, layer, QPoint(10, 10));  // wholly outside: nothing happens
    EXPECT_EQ(opaque.pixel(3, 2), qRgb(1, 2, 3));
}

TEST(Bands, CutRowsCopiesTheRowsAndClipsTheRange) {
    const QImage ramp = Ramp(7, 10);
    const QImage band = CutRows(ramp, 3, 4);
    ASSERT_EQ(band.size(), QSize(7, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(band.pixel(x, y), ramp.pixel(x, y + 3));
    EXPECT_EQ(CutRows(ramp, 8, 5).height(), 2);
    EXPECT_TRUE(CutRows(ramp, 0, 0).isNull());
    EXPECT_TRUE(CutRows(ramp, 10, 1).isNull());
}

TEST(NearWhite, OnlyPixelsAbove180OnEveryChannelBecomeWhite) {
    struct Case {
        QRgb in;
        QRgb out;
    };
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
