// The sheet files: the JPEG's settings read back from its headers, the PNG's pixels, the PDF's
// page layout read back from the file, and what a cancelled or failed write leaves behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>

#include "FileBytes.h"
#include "TempDir.h"
#include "imaging/ImageFile.h"
#include "imaging/JpegWriter.h"
#include "imaging/PdfWriter.h"
#include "imaging/PixelDensity.h"
#include "imaging/PngWriter.h"

namespace deskmate::imaging {
namespace {

using deskmate::testing::TempDir;

// PNG's physical-size chunk type; the chunk must be absent when no density is given.
constexpr std::array<std::uint8_t, 4> kPhys = {'p', 'H', 'Y', 's'};
// The JFIF identifier with its NUL, used to find the APP0 fields.
constexpr std::array<std::uint8_t, 5> kJfif = {'J', 'F', 'I', 'F', 0};

// A fixed linear congruential generator over every byte, taken from bits 16 to 23 of its state. It
// gives the same noise for the same seed, and a different seed gives different sheets, which the
// PDF page test needs to tell pages apart. Noise also barely compresses.
QImage Noise(int w, int h, unsigned seed = 1) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = static_cast<uchar>(seed >> 16);
        }
    }
    return image;
}

QByteArray ReadAll(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    // An unreadable or missing file gives an empty array, so it never equals "old".
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// ---------------------------------------------------------------- JPEG

// The example tables of the JPEG standard (natural order), which libjpeg scales by quality.
constexpr int kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of the k-th coefficient in the file's zig-zag order.
constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A quality-75 table as the file stores it: each entry (q * 50 + 50) / 100, in zig-zag order.
std::vector<int> Quality75(const int (&natural)[64]) {
    std::vector<int> table;
    // The file stores entry k from natural position kZigZag[k]. Quality 75 scales by 50 %,
    // rounding half up, so 16 gives (800 + 50) / 100 = 8 and 11 gives 6. No entry falls below 1.
    for (int k = 0; k < 64; ++k) table.push_back((natural[kZigZag[k]] * 50 + 50) / 100);
    return table;
}

struct JpegHeaders {
    std::map<int, std::vector<int>> tables;      // by table id
    std::vector<std::array<int, 3>> components;  // id, horizontal, vertical sampling
    std::vector<int> frameMarkers;               // SOFn seen
    std::vector<QByteArray> comments;
};

// Walks the marker segments after SOI. Each length is big-endian and counts its own two bytes. The
// walk stops at SOS, where entropy-coded data follows, or at any byte that is not 0xFF.
JpegHeaders ReadHeaders(const std::vector<std::uint8_t>& bytes) {
    JpegHeaders headers;
    std::size_t at = 2;  // after SOI
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const int marker = bytes[at + 1];
        const std::size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
        const std::uint8_t* body = bytes.data() + at + 4;
        const std::size_t bodySize = length - 2;
        if (marker == 0xDB) {
            // One DQT segment may hold several 65-byte tables. Each is one byte of precision (high
            // nibble) and id (low nibble), then 64 values.
            for (std::size_t i = 0; i + 65 <= bodySize; i += 65) {
                EXPECT_EQ(body[i] >> 4, 0) << "8-bit precision tables";
                headers.tables[body[i] & 15].assign(body + i + 1, body + i + 65);
            }
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) {
            headers.frameMarkers.push_back(marker);
            // A frame body holds precision, height and width in 5 bytes, the component count at
            // byte 5, then 3 bytes a component: id, sampling (H high nibble, V low) and table.
            for (int c = 0; c < body[5]; ++c) {
                const std::uint8_t* comp = body + 6 + c * 3;
                headers.components.push_back({comp[0], comp[1] >> 4, comp[1] & 15});
            }
        } else if (marker == 0xFE) {
            headers.comments.push_back(
                QByteArray(reinterpret_cast<const char*>(body), static_cast<qsizetype>(bodySize)));
        } else if (marker == 0xDA) {
            break;
        }
        // Past the 2 marker bytes and the segment.
        at += 2 + length;
    }
    return headers;
}

TEST(JpegWriter, BaselineQuality75With411SamplingAndAnEmptyComment) {
    // Luma sampled 4 x 1 makes 32 x 8 blocks of pixels, so 203 leaves a partial block at the right
    // edge.
    const QImage sheet = Noise(203, 61);  // width not a multiple of the 32-pixel block
    const std::vector<std::uint8_t> bytes = EncodeJpeg(sheet);
    ASSERT_GT(bytes.size(), 4u);
    ASSERT_EQ(bytes[0], 0xFF);
    ASSERT_EQ(bytes[1], 0xD8);
    const JpegHeaders headers = ReadHeaders(bytes);
    EXPECT_EQ(headers.frameMarkers, std::vector<int>{0xC0}) << "baseline, not progressive";
    ASSERT_EQ(headers.components.size(), 3u);
    // 4:1:1 means luma sampled 4 across and 1 down, and each chroma component 1 x 1.
    EXPECT_EQ(headers.components[0][1], 4);
    EXPECT_EQ(headers.components[0][2], 1);
    for (int c = 1; c < 3; ++c) {
        EXPECT_EQ(headers.components[c][1], 1);
        EXPECT_EQ(headers.components[c][2], 1);
    }
    // Table 0 is luminance and table 1 chrominance.
    EXPECT_EQ(headers.tables.at(0), Quality75(kLuminance));
    EXPECT_EQ(headers.tables.at(1), Quality75(kChrominance));
    ASSERT_EQ(headers.comments.size(), 1u);
    // The writer emits exactly one comment segment, with an empty body.
    EXPECT_TRUE(headers.comments[0].isEmpty());

    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG"));
    EXPECT_EQ(back.size(), sheet.size());
}

// ---------------------------------------------------------------- PNG

TEST(PngWriter, KeepsEveryPixelOfAnyDepth) {
    // Converted from RGB888, so every pixel is opaque; comparing both through RGB888 checks colour
    // at either depth.
    QImage argb = Noise(37, 13).convertToFormat(QImage::Format_ARGB32);
    for (const QImage& source : {Noise(37, 13), argb}) {
        const std::vector<std::uint8_t> bytes = EncodePng(source);
        QImage back;
        ASSERT_TRUE(back.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888),
                  source.convertToFormat(QImage::Format_RGB888));
    }
}

// ---------------------------------------------------------------- density

TEST(SheetDensity, JpegAndPngCarryItAndSayNothingWhenItIsUnknown) {
    const QImage sheet = Noise(40, 30);
    // Unequal across and down values catch swapped axes.
    for (const PixelDensity density : {PixelDensity{200, 200}, PixelDensity{300, 400}}) {
        SCOPED_TRACE(density.across);
        for (const auto& [format, bytes] : {std::pair{"JPEG", EncodeJpeg(sheet, density)},
                                            std::pair{"PNG", EncodePng(sheet, density)}}) {
            QImage back;
            ASSERT_TRUE(back.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format));
            // Qt reports dots per metre; times 0.0254 and rounded gives the dpi. PNG stores whole
            // dots per metre, so 300 dpi is 11811 per metre and reads back as 299.999.
            EXPECT_EQ(std::lround(back.dotsPerMeterX() * 0.0254), density.across) << format;
            EXPECT_EQ(std::lround(back.dotsPerMeterY() * 0.0254), density.down) << format;
        }
    }
    // With no density the PNG carries no pHYs chunk at all.
    const std::vector<std::uint8_t> png = EncodePng(sheet);
    EXPECT_EQ(std::search(png.begin(), png.end(), kPhys.begin(), kPhys.end()), png.end());
    // JFIF: "JFIF", NUL, two version bytes, then the unit: 0 is an aspect ratio only.
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(sheet);
    const auto jfif = std::search(jpeg.begin(), jpeg.end(), kJfif.begin(), kJfif.end());
    ASSERT_NE(jfif, jpeg.end());
    // Offset 7 is past the 5 identifier bytes and 2 version bytes.
    EXPECT_EQ(*(jfif + 7), 0);
}

TEST(SheetDensity, TheBoardsDensityTimesTheScansFactorScaledToTheOutput) {
    struct Case {
        const char* name;
        int boardDpi, boardWidth;
        QSizeF scanned;
        QSize output;
        PixelDensity expected;
    };
    // In the wide case the output is 1512 / 2016 = 3/4 of the scan, so across is 200 * 3/4 = 150
    // while down stays 200. A zero board density or zero board width yields the
    // default-constructed, unknown density.
    const Case cases[] = {
        {"standard, padded to 32 columns", 200, 1500, {1504, 1000}, {1504, 1000}, {200, 200}},
        {"high resolution", 200, 1500, {3008, 2380}, {3008, 2380}, {400, 400}},
        {"wide T-30 squeezed to 3/4", 200, 2000, {2016, 1190}, {1512, 1190}, {150, 200}},
        {"board said nothing", 0, 1500, {1504, 1000}, {1504, 1000}, {}},
        {"no sheet width", 200, 0, {1504, 1000}, {1504, 1000}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScannedDensity(c.boardDpi, c.boardWidth, c.scanned, c.output), c.expected)
            << c.name;
    }
}

// ---------------------------------------------------------------- PDF

TEST(PdfWriter, LayoutScalesInWholePercentAndCentres) {
    struct Case {
        int width, height;
        bool portrait;
        PdfPageLayout expected;
    };
    // Expected values are page width and height in points, scale percent, x, y, drawn width and
    // drawn height.
    const Case cases[] = {
        // sx = 52, sy = 49: the height decides.
        {1600, 1200, false, {842, 595, 49, 29, 3, 784, 588}},
        // Upright: sx = 37, sy = 70.
        {1600, 1200, true, {595, 842, 37, 1, 199, 592, 444}},
        // A small sheet is enlarged: sx = 842, sy = 595.
        {100, 100, false, {842, 595, 595, 123, 0, 595, 595}},
    };
    for (const Case& c : cases) {
        const PdfPageLayout got = LayoutPdfPage(c.width, c.height, c.portrait);
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " portrait " << c.portrait);
        EXPECT_EQ(got.pageWidth, c.expected.pageWidth);
        EXPECT_EQ(got.pageHeight, c.expected.pageHeight);
        EXPECT_EQ(got.scalePercent, c.expected.scalePercent);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

// Every stream of the file, inflated.
std::vector<QByteArray> InflatedStreams(const QByteArray& pdf) {
    // Finds each "stream" keyword and skips the ones that end "endstream". Data starts after an
    // optional CR and LF and runs to the next "endstream". Only streams that zlib inflates into at
    // most 64 MiB are kept; others are dropped, so an uncompressed stream is never found by the
    // checks.
    std::vector<QByteArray> streams;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        qsizetype start = at + 6;
        if (pdf[start] == '\r') ++start;
        if (pdf[start] == '\n') ++start;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0) break;
        const QByteArray packed = pdf.mid(start, end - start);
        QByteArray out(64 << 20, Qt::Uninitialized);
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.constData()),
                       static_cast<uLong>(packed.size())) == Z_OK) {
            out.resize(static_cast<qsizetype>(size));
            streams.push_back(out);
        }
        // Resumes after the 9 characters of "endstream".
        at = end + 9;
    }
    return streams;
}

TEST(PdfWriter, LandscapeA4PageWithTheSheetCentredAndEveryStreamCompressed) {
    TempDir dir;
    QImage sheet(1600, 1200, QImage::Format_RGB888);
    sheet.fill(qRgb(250, 250, 250));
    // One distinct pixel at the origin shows both the byte order of a pixel and that rows start
    // from the top.
    sheet.setPixel(0, 0, qRgb(10, 20, 30));
    int rowsSeen = 0;
    PdfWriteOptions options;
    // Called after each row with its index; returning true continues the write.
    options.afterRow = [&](int row) {
        EXPECT_EQ(row, rowsSeen++);
        return true;
    };
    // An upper-case extension must still be written as a PDF.
    const std::string path = dir.File("sheet.PDF");
    ASSERT_EQ(WritePdf(QString::fromStdString(path), sheet, options), WriteResult::Written);
    EXPECT_EQ(rowsSeen, 1200);

    const QByteArray pdf = ReadAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    // The page box is A4 landscape in fractional points, while the layout works in the whole
    // points 842 x 595.
    EXPECT_TRUE(QRegularExpression(R"(/MediaBox \[\s*0 0 841\.8\d* 595\.2\d*\s*\])")
                    .match(QString::fromLatin1(pdf))
                    .hasMatch());
    // With full compression the page content and the image are both deflated.
    const std::vector<QByteArray> streams = InflatedStreams(pdf);
    bool drawn = false;
    bool pixels = false;
    for (const QByteArray& stream : streams) {
        // The same placement the layout test derives for 1600 x 1200 landscape.
        if (stream.contains("784 0 0 588 29 3 cm")) drawn = true;
        // Only a stream exactly 1600 x 1200 x 3 bytes long is taken as the image; its start is
        // checked against the bytes expected for the origin pixel and the fill.
        if (stream.size() == 1600 * 1200 * 3) {
            pixels = stream.startsWith(QByteArray("\x0a\x14\x1e\xfa\xfa\xfa", 6));
        }
    }
    EXPECT_TRUE(drawn) << "the image drawn 784 x 588 at (29, 3)";
    EXPECT_TRUE(pixels) << "the image's RGB bytes, row by row from the top";
    EXPECT_TRUE(pdf.contains("/Width 1600"));
    EXPECT_TRUE(pdf.contains("/Height 1200"));
    EXPECT_TRUE(pdf.contains("/DeviceRGB"));
}

TEST(PdfWriter, PagesInOrderEachLaidOutAsItsOwnSinglePageDocument) {
    TempDir dir;
    // 160 and 100 pixels make rows of 480 and 300 bytes, both multiples of 4. The scan lines carry
    // no padding, so each sheet's constBits over sizeInBytes is exactly its RGB bytes, as compared
    // below.
    const std::vector<QImage> sheets{Noise(160, 120, 1), Noise(100, 150, 2), Noise(160, 120, 3)};
    int rowsSeen = 0;
    PdfWriteOptions options;
    options.afterRow = [&](int row) {
        EXPECT_EQ(row, rowsSeen++);
        return true;
    };
    const std::string path = dir.File("meeting.pdf");
    ASSERT_EQ(WritePdfPages(QString::fromStdString(path), sheets, options), WriteResult::Written);
    // Row indices run on across pages rather than restarting, as the check inside the callback
    // requires.
    EXPECT_EQ(rowsSeen, 120 + 150 + 120);

    const QByteArray pdf = ReadAll(path);
    EXPECT_TRUE(pdf.contains("/Count 3"));
    // The negative lookahead keeps the /Pages tree node from being counted.
    EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression(R"(/Type /Page\b(?!s))")), 3);
    // Each page's drawing is what the page's own single-page document draws, and the image
    // streams hold the sheets' bytes in page order.
    std::vector<QByteArray> drawn;
    std::vector<int> pixelsOf;
    for (const QByteArray& stream : InflatedStreams(pdf)) {
        // Streams holding a " cm" operator are taken as page content, in file order.
        if (stream.contains(" cm")) drawn.push_back(stream.trimmed());
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const QByteArray bytes(reinterpret_cast<const char*>(sheets[i].constBits()),
                                   sheets[i].sizeInBytes());
            if (stream == bytes) pixelsOf.push_back(static_cast<int>(i));
        }
    }
    EXPECT_EQ(pixelsOf, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(drawn.size(), 3u);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Every page is laid out landscape, the upright 100 x 150 sheet included.
        const PdfPageLayout layout = LayoutPdfPage(sheets[i].width(), sheets[i].height(), false);
        EXPECT_TRUE(drawn[i].contains(QStringLiteral("%1 0 0 %2 %3 %4 cm")
                                          .arg(layout.width)
                                          .arg(layout.height)
                                          .arg(layout.x)
                                          .arg(layout.y)
                                          .toLatin1()))
            << i << ": " << drawn[i].toStdString();
    }

    // A cancel on a later page writes nothing; so does an empty set.
    options.afterRow = [](int row) { return row < 200; };
    const std::string cancelled = dir.File("cancelled.pdf");
    EXPECT_EQ(WritePdfPages(QString::fromStdString(cancelled), sheets, options),
              WriteResult::Cancelled);
    // An empty set fails outright, even with default options.
    EXPECT_EQ(WritePdfPages(QString::fromStdString(cancelled), {}, {}), WriteResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(cancelled));
}

// ---------------------------------------------------------------- what a failure leaves

// Names in `dir`, to see that no temporary file stayed.
QStringList Entries(const TempDir& dir) {
    // Files only, so the TempDir's own directory entries are not listed.
    return QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::Files);
}

TEST(ImageFile, CancelledPdfWritesNothingAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("kept.PDF");
    deskmate::testing::WriteBytes(path, "old");
    PdfWriteOptions options;
    // Stops at row 10 of a 64-row sheet.
    options.afterRow = [](int row) { return row < 10; };
    EXPECT_EQ(
        WriteImageFile(QString::fromStdString(path), ImageFileFormat::Pdf, Noise(64, 64), options),
        WriteResult::Cancelled);
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    // Besides the old content surviving, no temporary file may be left in the folder.
    EXPECT_EQ(Entries(dir), QStringList{"kept.PDF"});
}

TEST(ImageFile, FullDiskReportsAndKeepsTheOldFileWithNothingPartialBeside) {
    // A file-size limit makes every write past it fail as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    TempDir dir;
    for (ImageFileFormat format :
         {ImageFileFormat::Jpeg, ImageFileFormat::Png, ImageFileFormat::Pdf}) {
        const std::string path = dir.File("old.bin");
        deskmate::testing::WriteBytes(path, "old");
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // 2000 bytes is far below what a 300 x 200 noise sheet needs in any of the three formats,
        // so every write hits the limit.
        small.rlim_cur = 2000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const WriteResult result =
            WriteImageFile(QString::fromStdString(path), format, Noise(300, 200), {}, &error);
        // The limit is restored before any check, so gtest's own output and the next format are
        // not capped. The earlier assert can only return when nothing was changed.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, WriteResult::Failed) << static_cast<int>(format);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadAll(path), QByteArray("old"));
        EXPECT_EQ(Entries(dir), QStringList{"old.bin"});
    }
}

TEST(ImageFile, PlaceThatRefusesFilesReportsFailure) {
    TempDir dir;
    deskmate::testing::WriteBytes(dir.File("plain"), "x");
    // A folder that is a file, and a file system that takes no new files (even for root).
    for (const std::string& path :
         {dir.File("plain") + "/sheet.JPG", std::string("/proc/sheet.JPG")}) {
        QString error;
        // Both paths must fail with a message rather than throw or crash.
        EXPECT_EQ(WriteImageFile(QString::fromStdString(path), ImageFileFormat::Jpeg, Noise(16, 16),
                                 {}, &error),
                  WriteResult::Failed)
            << path;
        EXPECT_FALSE(error.isEmpty());
    }
}

}  // namespace
}  // namespace deskmate::imaging
