/*
 * Tests writing and reading the .hfd file. The file is a fixed image of the two strips (a head
 * record padded to 256 bytes, the header strip, a zero gap, the footer strip) followed at byte
 * 294912 by one component record per item. BuildHfdFile makes these bytes in memory and
 * WriteHfdFile stores them on disk. ReadHfdItems, from a path or from bytes, fills a document with
 * the items scaled to that document's width. On damage it stops with an error and keeps the items
 * read before it. Files that are too large or are not regular files are refused without being
 * read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "FileBytes.h"
#include "HfTestItems.h"
#include "TempDir.h"
#include "hfdesigner/Conversions.h"
#include "hfdesigner/HfdFile.h"
#include "hfdesigner/ItemRecord.h"
#include "hfdesigner/THeaderParam.h"

namespace deskmate::hfdesigner {
namespace {

using ::testing::HasSubstr;

// Reads the little-endian 32-bit value starting at `at`; the caller keeps at + 3 inside the
// vector.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// True when every byte in [from, to) equals value; an empty range gives true.
bool AllBytes(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to,
              std::uint8_t value) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(to),
                       [value](std::uint8_t x) { return x == value; });
}

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(HfdFile, EmptyDocumentGivesRecordAndWhiteStripsOnly) {
    deskmate::testing::TempDir dir;
    HfDocument doc(750);
    const HfdResult written = WriteHfdFile(doc, Q(dir / "empty.hfd"));
    ASSERT_TRUE(written.ok) << written.error;
    const auto bytes = deskmate::testing::ReadByteVector(dir / "empty.hfd");
    // The size is 256 bytes of head, then 210000 = 1500 columns × 140 dots of header strip, a gap
    // up to 212992, then 75000 = 1500 × 50 dots of footer strip; with no items nothing follows the
    // footer strip.
    ASSERT_EQ(bytes.size(), 287992u);
    const std::vector<std::uint8_t> record{'L',  'S',  'H', 'F', 0, 140, 0, 0xDC, 0x05, 50, 0,
                                           0xDC, 0x05, 2,   2,   0, 0,   0, 0,    0,    0,  0,
                                           0,    0,    0,   0,   1, 0,   0, 0,    0x40, 3,  0};
    // Only the first 33 bytes hold the head record; the rest of the head is zero.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 33), record);
    EXPECT_TRUE(AllBytes(bytes, 33, 256, 0));
    // An empty strip is all 0xFF, one byte per dot.
    EXPECT_TRUE(AllBytes(bytes, 256, 210256, 0xFF));
    EXPECT_TRUE(AllBytes(bytes, 210256, 212992, 0));
    EXPECT_TRUE(AllBytes(bytes, 212992, 287992, 0xFF));

    HfDocument opened(750);
    const HfdResult read = ReadHfdItems(opened, Q(dir / "empty.hfd"));
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(opened.Empty());
}

TEST(HfdFile, DateItemFillsTheDateFields) {
    // Each case gives the date item's area and top in pixels, the chosen format, and the expected
    // area byte and bottom distance in dots.
    struct Case {
        TParentType area;
        int top;
        int format;
        std::uint8_t areaByte;
        std::uint32_t bottom;
    };
    // W = 750: header 70 px, footer 25 px; the item is 136 x 16 at left 614.
    const Case cases[] = {
        {TParentType::ptyFooter, 9, 2, 2, 0},    // touching the footer's bottom edge
        {TParentType::ptyFooter, 0, 1, 2, 18},   // 25 - 16 - 0 = 9 px = 18 dots
        {TParentType::ptyHeader, 54, 0, 1, 0},   // touching the header's bottom edge
        {TParentType::ptyHeader, 40, 2, 1, 28},  // 70 - 16 - 40 = 14 px
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "area " << static_cast<int>(c.area) << ", top " << c.top);
        HfDocument doc(750);
        doc.SetDateFormat(c.format);
        // A non-date item comes first, so the date fields come from the first date item, not from
        // the first item.
        doc.Append(test::LineItem(TParentType::ptyHeader, 60, 750, 2, 0));
        doc.Append(test::DateItem(c.area, 614, c.top, 136, 16));
        doc.Append(test::DateItem(TParentType::ptyHeader, 3, 3, 10, 10));  // only the first counts
        const auto bytes = BuildHfdFile(doc);
        // Byte 15 holds the date's area, byte 16 its format, byte 17 the distance in dots from the
        // date's bottom edge to its area's bottom edge, and byte 21 its left edge in dots (614 px
        // × 2 = 1228).
        EXPECT_EQ(bytes[15], c.areaByte);
        EXPECT_EQ(bytes[16], c.format);
        EXPECT_EQ(U32At(bytes, 17), c.bottom);
        EXPECT_EQ(U32At(bytes, 21), 1228u);
    }
}

TEST(HfdFile, BlocksRunColumnByColumnFromTheBottomRow) {
    HfDocument doc(1500);  // one screen pixel is one dot
    // A 2 × 140 picture at W 1500 fills exactly two header columns.
    auto marks = QImage(2, 140, QImage::Format_RGB32);
    marks.fill(0xFFFFFFFF);
    marks.setPixel(0, 139, qRgb(255, 0, 0));  // bottom-left: red
    marks.setPixel(0, 138, qRgb(0, 255, 0));  // above it: green
    marks.setPixel(1, 139, qRgb(0, 0, 255));  // bottom of the second column: blue
    marks.setPixel(1, 0, qRgb(0, 0, 0));      // top of the second column: black
    doc.Append(test::ImageItem(TParentType::ptyHeader, 0, 0, 2, 140, marks));
    auto footerMark = test::Filled(1, 1, qRgb(0x20, 0x20, 0x40));
    doc.Append(test::ImageItem(TParentType::ptyFooter, 1499, 49, 1, 1, footerMark));
    const auto bytes = BuildHfdFile(doc);
    // Each dot takes one byte, and each column is stored from its bottom row up: 256 is row 139 of
    // column 0, and 257 is row 138 just above it.
    EXPECT_EQ(bytes[256], 0xE0);
    EXPECT_EQ(bytes[257], 0x1C);
    // Column 1 begins at 256 + 140 with its bottom row, and 256 + 279 is its top row.
    EXPECT_EQ(bytes[256 + 140], 0x03);
    EXPECT_EQ(bytes[256 + 279], 0x00);
    // 256 + 280 starts column 2, which no item covers, so it stays white.
    EXPECT_EQ(bytes[256 + 280], 0xFF);
    // The footer strip starts at 212992 with 50 bytes per column, so the 1 × 1 mark at left 1499,
    // top 49 lands at the bottom of column 1499; the byte above it stays white.
    EXPECT_EQ(bytes[212992 + 1499 * 50], 0x25);  // bottom of the last footer column
    EXPECT_EQ(bytes[212992 + 1499 * 50 + 1], 0xFF);
}

TEST(HfdFile, ItemsSectionFollowsTheGapWithScreenBoundsInDots) {
    HfDocument doc = test::EveryKindDocument();
    const auto bytes = BuildHfdFile(doc);
    // Between the end of the footer strip and 294912 the file is zero-padded, and the items
    // section starts there with the record signature.
    EXPECT_TRUE(AllBytes(bytes, 287992, 294912, 0));
    ASSERT_GT(bytes.size(), 294912u);
    EXPECT_EQ(std::string(bytes.begin() + 294912, bytes.begin() + 294916), "TPF0");
    // BuildHfdFile writes each item's bounds in dots back into its Image fields, two dots per
    // pixel at W 750.
    const TImageListItem& image = doc.At(1);  // 10, 5, 60 x 30 at W 750
    EXPECT_EQ(image.ImageLeft, 20);
    EXPECT_EQ(image.ImageTop, 10);
    EXPECT_EQ(image.ImageWidth, 120);
    EXPECT_EQ(image.ImageHeight, 60);
    // The records section alone reads back into items equal to the document's.
    const ItemRecords records = ReadItemRecords(std::span(bytes).subspan(294912));
    ASSERT_TRUE(records.Ok()) << records.error;
    ASSERT_EQ(records.items.size(), doc.Count());
    for (std::size_t i = 0; i < doc.Count(); ++i) {
        EXPECT_TRUE(*records.items[i] == doc.At(i)) << "item " << i;
    }
}

TEST(HfdFile, WriteReadWriteIsByteIdentical) {
    deskmate::testing::TempDir dir;
    HfDocument doc = test::EveryKindDocument();
    ASSERT_TRUE(WriteHfdFile(doc, Q(dir / "a.hfd")).ok);

    HfDocument opened(750);
    const HfdResult read = ReadHfdItems(opened, Q(dir / "a.hfd"));
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.itemsRead, doc.Count());
    for (std::size_t i = 0; i < doc.Count(); ++i) {
        EXPECT_TRUE(opened.At(i) == doc.At(i)) << "item " << i;
    }
    // The date format is stored in the file (byte 16), so it is copied to the reopened document
    // before the second write; otherwise the two files would differ.
    opened.SetDateFormat(doc.DateFormat());
    ASSERT_TRUE(WriteHfdFile(opened, Q(dir / "b.hfd")).ok);
    // Whole files are compared, so strips, padding and records must all be rebuilt the same way
    // from the items.
    EXPECT_EQ(deskmate::testing::ReadByteVector(dir / "a.hfd"),
              deskmate::testing::ReadByteVector(dir / "b.hfd"));
}

TEST(HfdFile, ReadingMapsDotsToThisScreenAndDropsEmptyItems) {
    HfDocument doc(1500);
    doc.Append(
        test::ImageItem(TParentType::ptyFooter, 30, 10, 100, 20, test::Filled(3, 3, 0xFF00FF00)));
    doc.Append(test::ImageItem(TParentType::ptyHeader, 0, 0, 1, 0, test::Filled(1, 1, 0xFF000000)));
    doc.Append(test::ImageItem(TParentType::ptyHeader, 0, 0, 0, 0, test::Filled(1, 1, 0xFF000000)));
    doc.At(0).Stretch = false;
    const auto bytes = BuildHfdFile(doc);

    HfDocument opened(750);
    // Dots are mapped to the reader's W: at 750 every 2 dots make a pixel, so 30, 10, 100 × 20
    // dots become 15, 5, 50 × 10.
    const HfdResult read = ReadHfdItems(opened, bytes);
    ASSERT_TRUE(read.ok) << read.error;
    // The second item's 1 × 0 dots scale to 0.5 × 0, which rounds half to even to 0 × 0, and items
    // of zero size are left out, as the third one is.
    ASSERT_EQ(opened.Count(), 1u);  // 1 x 0 dots come out as 0 x 0 pixels at W 750, like 0 x 0
    const TImageListItem& first = opened.At(0);
    EXPECT_EQ(first.ParentType, TParentType::ptyFooter);
    EXPECT_EQ((std::array{first.Left, first.Top, first.Width, first.Height}),
              (std::array{15, 5, 50, 10}));
    // Stretch was false when written, yet it reads back true.
    EXPECT_TRUE(first.Stretch);
}

TEST(HfdFile, ShortFilesHoldNoItems) {
    // Sizes up to 294912, where the records section starts: a file that ends before or at that
    // point holds no items and is not an error, even at zero length.
    for (std::size_t size : {0u, 33u, 287992u, 290000u, 294912u}) {
        HfDocument doc(750);
        const std::vector<std::uint8_t> bytes(size, 0);
        const HfdResult read = ReadHfdItems(doc, bytes);
        EXPECT_TRUE(read.ok) << size;
        EXPECT_TRUE(doc.Empty()) << size;
    }
}

TEST(HfdFile, TruncatedOrCorruptedFileKeepsTheItemsBeforeTheDamage) {
    deskmate::testing::TempDir dir;
    HfDocument doc = test::EveryKindDocument();
    auto bytes = BuildHfdFile(doc);
    std::vector<std::uint8_t> firstRecord;
    WriteItemRecord(doc.At(0), firstRecord);
    // The second record starts right after the first, whose length is found by writing the first
    // record on its own.
    const std::size_t secondStart = 294912 + firstRecord.size();

    auto truncated = bytes;
    // Cutting 40 bytes into the second record makes the read fail there while keeping the first
    // item, a background.
    truncated.resize(secondStart + 40);
    deskmate::testing::WriteBytes(dir / "cut.hfd", truncated);
    HfDocument fromCut(750);
    // Reading from a path puts the file name in the error.
    HfdResult read = ReadHfdItems(fromCut, Q(dir / "cut.hfd"));
    EXPECT_FALSE(read.ok);
    EXPECT_THAT(read.error, HasSubstr("cut.hfd"));
    EXPECT_THAT(read.error, HasSubstr("read error"));
    ASSERT_EQ(fromCut.Count(), 1u);
    EXPECT_EQ(fromCut.At(0).type, TType::tyBackground);

    auto corrupted = bytes;
    // A bad signature at the start of the second record; the error names the byte offset where
    // that record begins.
    corrupted[secondStart + 2] = 'X';  // "TPX0"
    HfDocument fromCorrupted(750);
    read = ReadHfdItems(fromCorrupted, corrupted);
    EXPECT_FALSE(read.ok);
    EXPECT_THAT(read.error, HasSubstr("offset " + std::to_string(secondStart)));
    EXPECT_EQ(fromCorrupted.Count(), 1u);
}

TEST(HfdFile, FileErrorsAreReportedAndLeaveTheOldFile) {
    deskmate::testing::TempDir dir;
    HfDocument doc = test::EveryKindDocument();
    // The directory does not exist, so opening for writing fails and the error names the file.
    HfdResult result = WriteHfdFile(doc, Q(dir / "missing" / "x.hfd"));
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr("x.hfd"));

    HfDocument other(750);
    result = ReadHfdItems(other, Q(dir / "nothing.hfd"));
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr("nothing.hfd"));

    // Replacing a longer file leaves exactly the new one.
    deskmate::testing::WriteBytes(dir / "old.hfd", std::vector<std::uint8_t>(400000, 0xAB));
    HfDocument empty(750);
    // Writing over a longer file leaves only the new 287992 bytes, none of the old 400000.
    ASSERT_TRUE(WriteHfdFile(empty, Q(dir / "old.hfd")).ok);
    EXPECT_EQ(deskmate::testing::ReadByteVector(dir / "old.hfd").size(), 287992u);
}

TEST(HfdFile, DateSamplesAreRedrawnWhenAGuiRuns) {
    int argc = 1;
    char name[] = "hfdocument_unit_tests";
    char* argv[] = {name, nullptr};
    // Drawing the date sample needs a GUI application, which this test creates for its own scope.
    QGuiApplication app(argc, argv);
    HfDocument doc(750);
    doc.Append(test::DateItem(TParentType::ptyHeader, 614, 54, 136, 16));
    const auto bytes = BuildHfdFile(doc);
    // Opened at W 1000, the date's 272 × 32 dots scale to 181.33 × 21.33 px, so the sample is 181
    // × 21.
    HfDocument opened(1000);
    ASSERT_TRUE(ReadHfdItems(opened, bytes).ok);
    ASSERT_EQ(opened.Count(), 1u);
    const QImage& sample = opened.At(0).Picture();
    EXPECT_EQ(sample.size(), QSize(181, 21));  // 272 x 32 dots at W 1000
    bool inked = false;
    for (int y = 0; y < sample.height(); ++y) {
        for (int x = 0; x < sample.width(); ++x) {
            // Looks for any non-white pixel; a redrawn sample has ink, while a blank one would be
            // all white.
            inked = inked || sample.pixel(x, y) != qRgb(255, 255, 255);
        }
    }
    EXPECT_TRUE(inked);
}

TEST(HfdFile, DateSampleOfAForgedHeightStaysBounded) {
    int argc = 1;
    char name[] = "hfdocument_unit_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    for (const int height : {120000000, INT_MAX}) {
        SCOPED_TRACE(height);
        auto date = test::DateItem(TParentType::ptyHeader, 0, 0, 8, 8);
        // Zeros up to kItemsOffset put the lone record where the reader looks for items.
        std::vector<std::uint8_t> bytes(kItemsOffset, 0);
        date->ImageWidth = 8;
        // The record carries a forged image height. The read result is not checked; the test
        // checks only that the date sample drawn for the item stays within kMaxPicturePixels.
        date->ImageHeight = height;
        WriteItemRecord(*date, bytes);
        HfDocument opened(750);
        ReadHfdItems(opened, bytes);
        ASSERT_EQ(opened.Count(), 1u);
        const QImage& sample = opened.At(0).Picture();
        EXPECT_LE(static_cast<long long>(sample.width()) * sample.height(), kMaxPicturePixels);
    }
}

TEST(HfdFile, OversizedFileIsRefusedBeforeReading) {
    deskmate::testing::TempDir dir;
    const auto path = dir / "huge.hfd";
    deskmate::testing::WriteBytes(path, std::vector<std::uint8_t>(16, 0));
    // The size is checked before any read, so a file one byte over kMaxHfdFileBytes fails with
    // "too large" and costs no read.
    std::filesystem::resize_file(path, kMaxHfdFileBytes + 1);  // sparse: costs no disk
    HfDocument opened(750);
    const HfdResult read = ReadHfdItems(opened, Q(path));
    EXPECT_FALSE(read.ok);
    EXPECT_THAT(read.error, HasSubstr("huge.hfd"));
    EXPECT_THAT(read.error, HasSubstr("too large"));
}

TEST(HfdFile, ADeviceOrAFifoIsRefusedUnread) {
    deskmate::testing::TempDir dir;
    const auto fifo = dir / "pipe.hfd";
    // A FIFO with no writer, and /dev/zero, which never ends, must both be refused by file type
    // rather than read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: reading would wait for ever
    for (const std::filesystem::path& path : {std::filesystem::path("/dev/zero"), fifo}) {
        SCOPED_TRACE(path.string());
        HfDocument opened(750);
        const HfdResult read = ReadHfdItems(opened, Q(path));
        EXPECT_FALSE(read.ok);
        // Both are refused with the same message naming the path, and no items are added.
        EXPECT_EQ(read.error, "Cannot open file \"" + path.string() + "\". Not a regular file.");
        EXPECT_EQ(opened.Count(), 0u);
    }
}

}  // namespace
}  // namespace deskmate::hfdesigner
