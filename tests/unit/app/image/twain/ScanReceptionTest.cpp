// The after-scan handler and the display image: what the image window gets from one delivery.

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>

#include "image/ScanReception.h"

namespace deskmate::image {
namespace {

// An 8-bit palette sheet whose row y holds palette index y (colour (y, 2y, 255 - y)), as the
// data sources deliver them.
QImage PaletteSheet(int w, int h) {
    QImage image(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table << qRgb(i, (2 * i) & 255, 255 - i);
    image.setColorTable(table);
    for (int y = 0; y < h; ++y) std::memset(image.scanLine(y), y, std::size_t(w));
    return image;
}
QRgb RowColour(int y) {
    return qRgb(y, (2 * y) & 255, 255 - y);
}

ReceptionSettings T30(int header, int footer) {
    ReceptionSettings s;
    s.t30 = true;
    s.headerFooter = true;
    s.headerHeight = header;
    s.footerHeight = footer;
    return s;
}

TEST(ScanReception, PlainScanBodyIsThe24BitCopy) {
    ScanReception reception;
    reception.SetPending();
    reception.AfterScan(PaletteSheet(13, 9));
    EXPECT_FALSE(reception.Pending());
    EXPECT_EQ(reception.ScanWidth(), 13);
    EXPECT_EQ(reception.ScanHeight(), 9);
    const QImage& body = reception.Body();
    ASSERT_EQ(body.format(), QImage::Format_RGB888);
    ASSERT_EQ(body.size(), QSize(13, 9));
    for (int y = 0; y < 9; ++y) EXPECT_EQ(body.pixel(12, y), RowColour(y));
    EXPECT_TRUE(reception.HeaderBand().isNull());
    EXPECT_TRUE(reception.Whole().isNull());
}

struct BandCase {
    const char* name;
    int header;
    int footer;
    int bodyFirst;  // first sheet row of the body
    int bodyRows;
    int footerFirst;
};

class T30Bands : public ::testing::TestWithParam<BandCase> {};

TEST_P(T30Bands, CutsHeaderBodyAndFooterRows) {
    const BandCase& c = GetParam();
    ScanReception reception;
    reception.SetSettings(T30(c.header, c.footer));
    reception.AfterScan(PaletteSheet(8, 40));
    EXPECT_EQ(reception.HeaderHeight(), c.header);
    EXPECT_EQ(reception.FooterHeight(), c.footer);
    EXPECT_EQ(reception.ScanHeight(), 40);
    EXPECT_EQ(reception.Whole().size(), QSize(8, 40));
    EXPECT_EQ(reception.HeaderBand().height(), std::min(c.header, 40));
    if (c.header == 0) {
        EXPECT_TRUE(reception.HeaderBand().isNull());
    } else {
        EXPECT_EQ(reception.HeaderBand().pixel(0, 0), RowColour(0));
    }
    ASSERT_EQ(reception.Body().height(), c.bodyRows);
    if (c.bodyRows > 0) {
        EXPECT_EQ(reception.Body().width(), 8);
        EXPECT_EQ(reception.Body().pixel(0, 0), RowColour(c.bodyFirst));
        EXPECT_EQ(reception.Body().pixel(7, c.bodyRows - 1),
                  RowColour(c.bodyFirst + c.bodyRows - 1));
    }
    if (c.footer > 0 && c.footerFirst < 40) {
        EXPECT_EQ(reception.FooterBand().pixel(0, 0), RowColour(c.footerFirst));
        EXPECT_EQ(reception.FooterBand().height(), 40 - c.footerFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, T30Bands,
    ::testing::Values(BandCase{"Both", 5, 7, 5, 28, 33},
                      BandCase{"HeaderHeightZero", 0, 7, 0, 33, 33},
                      BandCase{"NoFooter", 5, 0, 5, 35, 40},
                      // Heights beyond the sheet: the bands stop at its edge, the body is empty.
                      BandCase{"BandsTallerThanTheSheet", 30, 30, 30, 0, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanReception, HeaderFooterSettingOffOrOtherModelKeepsTheWholeSheetAsBody) {
    ScanReception off;
    ReceptionSettings offSettings = T30(5, 7);
    offSettings.headerFooter = false;
    off.SetSettings(offSettings);
    off.AfterScan(PaletteSheet(8, 40));
    EXPECT_EQ(off.Body().height(), 40);
    EXPECT_TRUE(off.HeaderBand().isNull());
    ScanReception r30;
    ReceptionSettings s = T30(5, 7);
    s.t30 = false;
    r30.SetSettings(s);
    r30.AfterScan(PaletteSheet(8, 40));
    EXPECT_EQ(r30.Body().height(), 40);
}

TEST(ScanReception, ProjectionHalvesTheBodyOnlyAtHighResolution) {
    ReceptionSettings s;
    s.projection = true;
    s.resolution = 1;
    ScanReception reception;
    reception.SetSettings(s);
    reception.AfterScan(PaletteSheet(13, 9));
    EXPECT_EQ(reception.Body().size(), QSize(6, 4));  // halves truncated
    EXPECT_EQ(reception.Whole().size(), QSize(13, 9));
    EXPECT_EQ(reception.ScanWidth(), 13);

    s.resolution = 0;
    reception.SetSettings(s);
    reception.AfterScan(PaletteSheet(13, 9));
    EXPECT_EQ(reception.Body().size(), QSize(13, 9));

    ReceptionSettings banded = T30(4, 3);
    banded.projection = true;
    banded.resolution = 1;
    reception.SetSettings(banded);
    reception.AfterScan(PaletteSheet(11, 40));
    EXPECT_EQ(reception.Body().size(), QSize(5, 16));  // 33 body rows -> 16
    EXPECT_EQ(reception.HeaderBand().size(), QSize(11, 4));
}

TEST(ScanReception, DisplayImageIsCleanedOnlyWhenAsked) {
    QImage sheet(3, 1, QImage::Format_RGB888);
    sheet.setPixel(0, 0, qRgb(181, 181, 181));
    sheet.setPixel(1, 0, qRgb(180, 255, 255));
    sheet.setPixel(2, 0, qRgb(10, 20, 30));
    ScanReception reception;
    reception.AfterScan(sheet);
    const QImage cleaned = reception.PrepareDisplayImage(true);
    EXPECT_TRUE(reception.Body().isNull());
    EXPECT_EQ(cleaned.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(cleaned.pixel(1, 0), qRgb(180, 255, 255));
    EXPECT_EQ(cleaned.pixel(2, 0), qRgb(10, 20, 30));

    reception.AfterScan(sheet);
    EXPECT_EQ(reception.PrepareDisplayImage(false).pixel(0, 0), qRgb(181, 181, 181));
    EXPECT_EQ(sheet.pixel(0, 0), qRgb(181, 181, 181));  // the delivered image is not touched
}

TEST(ScanReception, T30BodyIsCleanedAndTheBandsAreNot) {
    // Palette index 200 is (200, 144, 55): not near-white; a sheet of near-white (190, 190, 190)
    // with that colour in one body pixel and near-white everywhere else.
    QImage sheet(5, 12, QImage::Format_Indexed8);
    sheet.setColorTable({qRgb(190, 190, 190), qRgb(200, 144, 55)});
    sheet.fill(0);
    sheet.setPixel(2, 6, 1);
    ScanReception reception;
    reception.SetSettings(T30(3, 2));
    reception.AfterScan(sheet);
    EXPECT_EQ(reception.HeaderBand().pixel(0, 0), qRgb(190, 190, 190));
    EXPECT_EQ(reception.FooterBand().pixel(4, 1), qRgb(190, 190, 190));
    const QImage body = reception.PrepareDisplayImage(true);
    ASSERT_EQ(body.size(), QSize(5, 7));
    EXPECT_EQ(body.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(body.pixel(2, 3), qRgb(200, 144, 55));
    // The body shows the whole's own rows: the window lays it back without a copy.
    EXPECT_EQ(body.constBits(), reception.Whole().constScanLine(3));
    EXPECT_EQ(reception.Whole().pixel(0, 0), qRgb(190, 190, 190));
    EXPECT_EQ(reception.Whole().pixel(0, 3), qRgb(255, 255, 255));

    // Asked for the body as scanned, the T-30 gets it as scanned.
    reception.AfterScan(sheet);
    EXPECT_EQ(reception.PrepareDisplayImage(false).pixel(0, 0), qRgb(190, 190, 190));
}

TEST(ScanReception, ImagesOutliveTheReceptionAndWritingToAViewCopiesIt) {
    QImage header;
    QImage whole;
    {
        ScanReception reception;
        reception.SetSettings(T30(4, 4));
        reception.AfterScan(PaletteSheet(6, 20));
        header = reception.HeaderBand();
        whole = reception.Whole();
    }
    EXPECT_EQ(header.pixel(5, 3), RowColour(3));
    header.setPixel(5, 3, qRgb(1, 1, 1));
    EXPECT_EQ(whole.pixel(5, 3), RowColour(3));  // the whole keeps its pixels
    EXPECT_EQ(header.pixel(5, 3), qRgb(1, 1, 1));
    whole.setPixel(5, 2, qRgb(2, 2, 2));  // and the other way round
    EXPECT_EQ(header.pixel(5, 2), RowColour(2));
}

// The conversion goes on after AfterScan returns: what the caller does with its settings and its
// image next must not reach the sheet being converted.
TEST(ScanReception, TheSheetIsConvertedAsDeliveredWithTheSettingsOfItsScan) {
    QImage sheet = PaletteSheet(1200, 240);
    ScanReception reception;
    reception.SetSettings(T30(3, 2));
    reception.AfterScan(sheet);
    reception.SetSettings({});
    sheet.fill(0);
    EXPECT_EQ(reception.HeaderBand().height(), 3);
    EXPECT_EQ(reception.FooterBand().height(), 2);
    EXPECT_EQ(reception.ScanHeight(), 240);
    const QImage body = reception.PrepareDisplayImage(true);
    ASSERT_EQ(body.height(), 235);
    EXPECT_EQ(body.pixel(1199, 0), RowColour(3));
    EXPECT_EQ(reception.FooterBand().pixel(0, 1), RowColour(239));
}

}  // namespace
}  // namespace deskmate::image
