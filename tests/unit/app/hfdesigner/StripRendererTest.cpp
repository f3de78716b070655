#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "HfTestItems.h"
#include "hfdesigner/HfdFile.h"
#include "hfdesigner/StripRenderer.h"
#include "hfdesigner/THeaderParam.h"

namespace deskmate::hfdesigner {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kWhite) {
                return false;
            }
        }
    }
    return true;
}

TEST(EncodeStrip, PacksTopBitsWithoutRounding) {
    const struct {
        QRgb colour;
        std::uint8_t packed;
    } cases[] = {
        {qRgb(0x20, 0x20, 0x40), 0x25}, {qRgb(0x1F, 0x1F, 0x3F), 0x00}, {qRgb(255, 255, 255), 0xFF},
        {qRgb(255, 0, 0), 0xE0},        {qRgb(0, 255, 0), 0x1C},        {qRgb(0, 0, 255), 0x03},
    };
    THeaderParam param;
    for (const auto& c : cases) {
        std::array<std::uint8_t, 1> out{0x5A};
        EXPECT_EQ(param.EncodeStrip(test::Filled(1, 1, c.colour), out), 1u);
        EXPECT_EQ(out[0], c.packed) << std::hex << c.colour;
        EXPECT_EQ(PackColor332(UnpackColor332(c.packed)), c.packed);
    }
    std::array<std::uint8_t, 5> small{};
    EXPECT_EQ(param.EncodeStrip(test::Filled(2, 3, kWhite), small), 0u);  // does not fit: nothing
    EXPECT_EQ(small[0], 0);
}

TEST(RenderStrips, OnlyADateItemLeavesBothStripsWhite) {
    HfDocument doc(750);
    doc.Append(test::DateItem(TParentType::ptyHeader, 614, 54, 136, 16));
    QImage black(136, 16, QImage::Format_RGB32);
    black.fill(0xFF000000);
    doc.At(0).SetPicture(black);
    const Strips strips = RenderStrips(doc);
    EXPECT_EQ(strips.header.size(), QSize(1500, 140));
    EXPECT_EQ(strips.footer.size(), QSize(1500, 50));
    EXPECT_TRUE(AllWhite(strips.header));
    EXPECT_TRUE(AllWhite(strips.footer));
}

TEST(RenderStrips, TextIsKeptInsideTheStripWithWhiteTransparent) {
    HfDocument doc(750);
    doc.Append(test::BackgroundItem(TParentType::ptyHeader, 750, 70, 0x0000FF));  // red
    // Wider than the strip: placed at 1500 - 1600 = -100, its left 100 dots cut off.
    QImage wide(1600, 10, QImage::Format_RGB32);
    wide.fill(kWhite);
    wide.setPixel(99, 0, qRgb(0, 0, 0));          // cut off
    wide.setPixel(100, 0, qRgb(0, 0, 1));         // lands on x 0
    wide.setPixel(1599, 9, qRgb(254, 255, 255));  // the lightest text colour is drawn
    doc.Append(test::TextItem(TParentType::ptyHeader, 40, 2, wide, 750));
    // Partly below the header: lifted to end on its bottom row.
    QImage low(4, 20, QImage::Format_RGB32);
    low.fill(qRgb(0, 128, 0));
    doc.Append(test::TextItem(TParentType::ptyHeader, 100, 65, low, 750));
    // Left of the strip: starts at 0.
    doc.Append(
        test::TextItem(TParentType::ptyHeader, -5, 0, test::Filled(3, 3, qRgb(0, 0, 200)), 750));

    const Strips strips = RenderStrips(doc);
    const QImage& h = strips.header;
    EXPECT_EQ(h.pixel(0, 4), qRgb(0, 0, 1));
    EXPECT_EQ(h.pixel(1499, 13), qRgb(254, 255, 255));
    EXPECT_EQ(h.pixel(1, 4), qRgb(255, 0, 0));  // white text pixels leave the background
    EXPECT_EQ(h.pixel(200, 139), qRgb(0, 128, 0));
    EXPECT_EQ(h.pixel(200, 120), qRgb(0, 128, 0));
    EXPECT_EQ(h.pixel(200, 119), qRgb(255, 0, 0));
    EXPECT_EQ(h.pixel(0, 0), qRgb(0, 0, 200));
    EXPECT_EQ(h.pixel(3, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(AllWhite(strips.footer));
}

TEST(RenderStrips, ImagesAreResampledOpaqueAndClipped) {
    HfDocument doc(750);
    // Spans the footer on screen: exactly the whole strip whatever the rounding.
    doc.Append(test::BackgroundItem(TParentType::ptyFooter, 750, 25, 0x00FF00));  // lime
    // A white image is opaque: it covers the background.
    doc.Append(test::ImageItem(TParentType::ptyFooter, 0, 0, 5, 5, test::Filled(2, 2, kWhite)));
    // Dragged partly off the right end: 20 x 10 px -> 40 x 20 dots from x 1480, clipped.
    doc.Append(test::ImageItem(TParentType::ptyFooter, 740, -5, 20, 10,
                               test::Filled(4, 4, qRgb(0, 0, 255))));
    const Strips strips = RenderStrips(doc);
    const QImage& f = strips.footer;
    EXPECT_EQ(f.pixel(0, 0), kWhite);
    EXPECT_EQ(f.pixel(9, 9), kWhite);
    EXPECT_EQ(f.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(f.pixel(1499, 49), qRgb(0, 255, 0));
    EXPECT_EQ(f.pixel(1480, 0), qRgb(0, 0, 255));
    EXPECT_EQ(f.pixel(1499, 9), qRgb(0, 0, 255));
    EXPECT_EQ(f.pixel(1479, 0), qRgb(0, 255, 0));
    EXPECT_EQ(f.pixel(1480, 10), qRgb(0, 255, 0));
    EXPECT_TRUE(AllWhite(strips.header));
}

TEST(RenderStrips, LaterItemsCoverEarlierOnes) {
    for (bool backgroundLast : {false, true}) {
        HfDocument doc(750);
        auto line = test::LineItem(TParentType::ptyHeader, 62, 750, 2, 0);
        auto background = test::BackgroundItem(TParentType::ptyHeader, 750, 70, 0xFF0000);  // blue
        if (backgroundLast) {
            doc.Append(std::move(line));
            doc.Append(std::move(background));
        } else {
            doc.Append(std::move(background));
            doc.Append(std::move(line));
        }
        const QImage header = RenderStrips(doc).header;
        EXPECT_EQ(header.pixel(700, 126), backgroundLast ? qRgb(0, 0, 255) : qRgb(0, 0, 0))
            << backgroundLast;
        EXPECT_EQ(header.pixel(700, 10), qRgb(0, 0, 255));
    }
}

TEST(ReduceColors, KeepsFewColoursAndMapsManyOntoTheBoardPalette) {
    QImage few(16, 16, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i) {
        few.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) % 256));
    }
    const QImage keptFew = ReduceColors(few);
    EXPECT_EQ(keptFew.format(), QImage::Format_Indexed8);
    EXPECT_EQ(keptFew.convertToFormat(QImage::Format_RGB32), few);

    QImage many(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            many.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
        }
    }
    const QImage reduced = ReduceColors(many);
    ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
    std::set<QRgb> used;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb c = reduced.pixel(x, y);
            EXPECT_EQ(UnpackColor332(PackColor332(c)), c);
            used.insert(c);
        }
    }
    EXPECT_GT(used.size(), 32u);  // a gradient, not a few flat colours
    // A flat region between two palette levels keeps its average through error diffusion.
    double sum = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            many.setPixel(x, y, qRgb(160, 160, 160));
        }
    }
    const QImage flat = ReduceColors(many);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            sum += qRed(flat.pixel(x, y));
        }
    }
    EXPECT_NEAR(sum / 1024, 160.0, 5.0);
}

}  // namespace
}  // namespace deskmate::hfdesigner

namespace deskmate::hfdesigner {
namespace {

TEST(RenderStrips, ForeignBoundsNeverLeaveTheStrips) {
    // Bounds as a foreign or damaged file may give them: nothing is drawn outside the strips,
    // nothing huge is allocated, and the file is still written.
    const int extremes[] = {INT_MIN, -100000, -1, 0, 1, 1499, 100000, INT_MAX};
    HfDocument doc(750);
    for (int v : extremes) {
        const int opposite = v == INT_MIN ? INT_MAX : -v;
        doc.Append(
            test::ImageItem(TParentType::ptyHeader, v, v, v, 3, test::Filled(2, 2, qRgb(0, 0, 0))));
        doc.Append(test::ImageItem(TParentType::ptyFooter, 3, opposite, 3, v,
                                   test::Filled(2, 2, qRgb(0, 0, 0))));
        doc.Append(test::TextItem(TParentType::ptyHeader, v, opposite,
                                  test::Filled(3, 3, qRgb(9, 9, 9)), 750));
        doc.Append(test::DateItem(TParentType::ptyFooter, v, v, 2, 2));
        doc.At(doc.Count() - 1).Height = opposite;
    }
    const auto bytes = BuildHfdFile(doc);
    EXPECT_GT(bytes.size(), 294912u);

    // Stretched to 200000 x 50 dots: only the part on the strip is resampled.
    HfDocument wide(750);
    QImage halves(2, 1, QImage::Format_RGB32);
    halves.setPixel(0, 0, qRgb(255, 0, 0));
    halves.setPixel(1, 0, qRgb(0, 0, 255));
    wide.Append(test::ImageItem(TParentType::ptyFooter, 0, 0, 100000, 25, halves));
    const QImage footer = RenderStrips(wide).footer;
    EXPECT_EQ(footer.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(footer.pixel(1499, 49), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace deskmate::hfdesigner
