/*
 * Tests WriteItemRecord and ReadItemRecords against byte layouts built with RecordBytes. A record
 * is the "TPF0" signature and a class name, then properties, each a name, a one-byte value tag and
 * a value, then end markers. Writing always emits the bounds and other properties only when they
 * are set, in a fixed order and in the smallest value form. Reading accepts more forms and matches
 * names and identifiers regardless of case. On the first damaged record it stops with an error and
 * an offset, returning the items read so far. Round trips, every truncation point and single-byte
 * corruptions of a small record set are checked as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "HfTestItems.h"
#include "RecordBytes.h"
#include "hfdesigner/BmpCodec.h"
#include "hfdesigner/ItemRecord.h"

namespace deskmate::hfdesigner {
namespace {

using test::RecordBytes;
using ::testing::HasSubstr;

// Serialises one item into a fresh buffer; WriteItemRecord appends, which other tests use to chain
// records.
std::vector<std::uint8_t> Record(const TImageListItem& item) {
    std::vector<std::uint8_t> out;
    WriteItemRecord(item, out);
    return out;
}

TEST(ItemRecord, NewItemWritesOnlyItsBounds) {
    // A default item writes its four bounds, all zero, and nothing else.
    const auto expected = RecordBytes().Start().ZeroBounds().End().Bytes();
    EXPECT_EQ(Record(TImageListItem()), expected);
}

TEST(ItemRecord, TextItemPropertiesInOrderAndSmallestForms) {
    TImageListItem item;
    item.Left = 300;
    item.Top = 20;
    item.Width = 100;
    // -129 does not fit a signed byte, so Height takes the two-byte form 0xFF7F. 300, 200 and 600
    // also need two bytes, 70000 needs four (0x00011170), and 20 and 40 need one.
    item.Height = -129;
    item.Stretch = true;
    item.Transparent = true;
    item.type = TType::tyString;
    item.ParentType = TParentType::ptyFooter;
    item.text = "Hi";
    item.ImageWidth = 200;
    item.ImageHeight = 70000;
    item.FontName = "Arial";
    // 0x0000FF is written by its colour name, not as an integer.
    item.FontColor = 0x0000FF;
    item.FontStyle = fsBold;
    item.FontSize = 20;
    // Charset 128 is written as a one-character string holding byte 0x80.
    item.FontCharset = 128;
    // The writer's own order, not the order of assignment, fixes the record: ImageTop is written
    // before ImageLeft.
    item.ImageTop = 40;
    item.ImageLeft = 600;
    // clang-format off
    const auto expected = RecordBytes()
        .Start()
        .Short("Left").Raw({3, 0x2C, 0x01})
        .Short("Top").Raw({2, 20})
        .Short("Width").Raw({2, 100})
        .Short("Height").Raw({3, 0x7F, 0xFF})
        .Short("Stretch").Raw({9})
        .Short("Transparent").Raw({9})
        .Short("type").Raw({7}).Short("tyString")
        .Short("ParentType").Raw({7}).Short("ptyFooter")
        .Short("text").Raw({6}).Short("Hi")
        .Short("ImageWidth").Raw({3, 0xC8, 0x00})
        .Short("ImageHeight").Raw({4, 0x70, 0x11, 0x01, 0x00})
        .Short("FontName").Raw({6}).Short("Arial")
        .Short("FontColor").Raw({7}).Short("clRed")
        .Short("FontStyle").Raw({11}).Short("fsBold").Raw({0})
        .Short("FontSize").Raw({2, 20})
        .Short("FontCharset").Raw({6, 1, 0x80})
        .Short("ImageTop").Raw({2, 40})
        .Short("ImageLeft").Raw({3, 0x58, 0x02})
        .End()
        .Bytes();
    // clang-format on
    EXPECT_EQ(Record(item), expected);
}

TEST(ItemRecord, PictureColoursAndLongText) {
    TImageListItem item;
    // The binary length counts the class-name length byte, the 7 letters of TBitmap, the 4-byte
    // bitmap length and the 58 bitmap bytes, one 3-byte pixel padded to a 4-byte row.
    item.SetPicture(test::Filled(1, 1, qRgb(1, 2, 3)));
    item.Selected = true;
    item.Color = 0x123456;                             // no name: an integer
    // With its high byte set, 0xFF000008 is a system colour and is written by name.
    item.FontColor = static_cast<TColor>(0xFF000008);  // a system colour has a name
    item.FontStyle = fsBold | fsItalic;
    // At more than 255 characters, text takes the long-string form with a 32-bit length.
    item.text = std::string(300, 'x');
    const auto& bmp = item.PictureData();
    ASSERT_EQ(bmp.size(), 58u);  // 54-byte headers, one padded row
    // clang-format off
    const auto expected = RecordBytes()
        .Start()
        .ZeroBounds()
        .Short("Picture.Data").Raw({10}).U32(1 + 7 + 4 + 58).Short("TBitmap").U32(58).Append(bmp)
        .Short("text").Raw({12}).U32(300).Text(std::string(300, 'x'))
        .Short("Color").Raw({4, 0x56, 0x34, 0x12, 0x00})
        .Short("FontColor").Raw({7}).Short("clWindowText")
        .Short("FontStyle").Raw({11}).Short("fsBold").Short("fsItalic").Raw({0})
        .Short("Selected").Raw({9})
        .End()
        .Bytes();
    // clang-format on
    EXPECT_EQ(Record(item), expected);
}

TEST(ItemRecord, BlackLineIsStoredWithoutColourButItsPictureHoldsIt) {
    auto line = test::LineItem(TParentType::ptyHeader, 64, 750, 1, 0);
    const auto record = Record(*line);
    const std::string text(record.begin(), record.end());
    // Colour 0 is left out of the record, yet reading restores Color 0, and the stored picture
    // keeps the black pixels across all 750 columns.
    EXPECT_EQ(text.find("Color"), std::string::npos);
    ASSERT_NE(text.find("Picture.Data"), std::string::npos);
    const ItemRecords back = ReadItemRecords(record);
    ASSERT_TRUE(back.Ok()) << back.error;
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0]->Color, 0);
    EXPECT_EQ(back.items[0]->Picture().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(back.items[0]->Picture().pixel(749, 0), qRgb(0, 0, 0));
}

TEST(ItemRecord, EveryKindReadsBackEqual) {
    HfDocument doc = test::EveryKindDocument();
    std::vector<std::uint8_t> all;
    for (const auto& item : doc.Items()) {
        WriteItemRecord(*item, all);
    }
    // Records written one after another are read back in a single pass.
    const ItemRecords back = ReadItemRecords(all);
    ASSERT_TRUE(back.Ok()) << back.error;
    ASSERT_EQ(back.items.size(), doc.Count());
    for (std::size_t i = 0; i < doc.Count(); ++i) {
        EXPECT_TRUE(*back.items[i] == doc.At(i))
            << "item " << i << " (" << TypeName(doc.At(i).type) << ")";
        // Each picture is compared as well as the item.
        EXPECT_EQ(back.items[i]->Picture(), doc.At(i).Picture()) << "item " << i;
    }
}

TEST(ItemRecord, ReaderAcceptsTheFormatsOtherValueForms) {
    struct Case {
        const char* what;
        RecordBytes property;
        std::function<void(const TImageListItem&)> check;
    };
    std::vector<Case> cases;
    // Each case is one property, which the loop below wraps into a record.
    cases.push_back({"16-bit small integer", RecordBytes().Short("Left").Raw({3, 5, 0}),
                     [](const TImageListItem& i) { EXPECT_EQ(i.Left, 5); }});
    // Two 32-bit halves, low half first, form 0xFFFFFFFFFFFFFFFD, which is -3.
    cases.push_back({"64-bit integer",
                     RecordBytes().Short("Top").Raw({19}).U32(0xFFFFFFFD).U32(0xFFFFFFFF),
                     [](const TImageListItem& i) { EXPECT_EQ(i.Top, -3); }});
    cases.push_back({"long string", RecordBytes().Short("text").Raw({12}).U32(3).Text("abc"),
                     [](const TImageListItem& i) { EXPECT_EQ(i.text, "abc"); }});
    // Two UTF-16 units, U+00E9 and U+3042, come back as their UTF-8 bytes.
    cases.push_back(
        {"wide string", RecordBytes().Short("FontName").Raw({18}).U32(2).Raw({0xE9, 0, 0x42, 0x30}),
         [](const TImageListItem& i) { EXPECT_EQ(i.FontName, "\xC3\xA9\xE3\x81\x82"); }});
    cases.push_back({"UTF-8 string", RecordBytes().Short("text").Raw({20}).U32(2).Text("xy"),
                     [](const TImageListItem& i) { EXPECT_EQ(i.text, "xy"); }});
    // Both the property name and the colour identifier are matched regardless of case.
    cases.push_back({"colour name in any case",
                     RecordBytes().Short("color").Raw({7}).Short("CLWHITE"),
                     [](const TImageListItem& i) { EXPECT_EQ(i.Color, 0xFFFFFF); }});
    cases.push_back({"colour as integer", RecordBytes().Short("Color").Raw({4}).U32(0x00123456),
                     [](const TImageListItem& i) { EXPECT_EQ(i.Color, 0x123456); }});
    // One UTF-16 unit, 0x0086, gives charset 134.
    cases.push_back({"wide one-character charset",
                     RecordBytes().Short("FontCharset").Raw({18}).U32(1).Raw({0x86, 0}),
                     [](const TImageListItem& i) { EXPECT_EQ(i.FontCharset, 134); }});
    cases.push_back({"italic only",
                     RecordBytes().Short("FontStyle").Raw({11}).Short("fsItalic").Raw({0}),
                     [](const TImageListItem& i) { EXPECT_EQ(i.FontStyle, fsItalic); }});
    cases.push_back({"false boolean", RecordBytes().Short("Selected").Raw({8}),
                     [](const TImageListItem& i) { EXPECT_FALSE(i.Selected); }});
    // A binary of one zero byte is an empty class name, which reads as no picture.
    cases.push_back({"empty picture", RecordBytes().Short("Picture.Data").Raw({10}).U32(1).Raw({0}),
                     [](const TImageListItem& i) { EXPECT_FALSE(i.HasPicture()); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = RecordBytes().Start().Append(c.property.Bytes()).End().Bytes();
        const ItemRecords back = ReadItemRecords(bytes);
        ASSERT_TRUE(back.Ok()) << back.error;
        ASSERT_EQ(back.items.size(), 1u);
        c.check(*back.items[0]);
    }
}

// Builds a Picture.Data value whose bitmap length field is `declared`, set apart from the bytes
// appended, so tests can make the two disagree; the outer binary length always covers the real
// bytes.
std::vector<std::uint8_t> PictureValue(const std::vector<std::uint8_t>& bmp,
                                       std::uint32_t declared) {
    return RecordBytes()
        .Short("Picture.Data")
        .Raw({10})
        .U32(1 + 7 + 4 + static_cast<std::uint32_t>(bmp.size()))
        .Short("TBitmap")
        .U32(declared)
        .Append(bmp)
        .Bytes();
}

TEST(ItemRecord, DamagedRecordEndsReadingAndKeepsTheItemsBefore) {
    TImageListItem good;
    good.text = "kept";
    const auto goodRecord = Record(good);
    auto hugeBmp = EncodeBmp(test::Filled(2, 2, 0xFFFFFFFF));
    // In a BMP header the width sits at offset 18 and the height at offset 22, low byte first;
    // 0x7530 is 30000.
    hugeBmp[18] = 0x30;  // width 30000 + ...
    hugeBmp[19] = 0x75;
    hugeBmp[22] = 0x30;  // ... height 30000 with 16 pixel bytes
    hugeBmp[23] = 0x75;
    auto rle = EncodeBmp(test::Filled(2, 2, 0xFFFFFFFF));
    // Offset 30 is the BMP compression field; the value 1 marks run-length coding.
    rle[30] = 1;
    // 16 MiB of 1-bit rows that would decode to a 512 MiB image.
    std::vector<std::uint8_t> bitonal = RecordBytes()
                                            .Text("BM")
                                            .U32(0)
                                            .U32(0)
                                            .U32(14 + 40 + 8)
                                            .U32(40)
                                            .U32(32768)
                                            .U32(4096)
                                            .Raw({1, 0, 1, 0})
                                            .U32(0)
                                            .U32(0)
                                            .U32(0)
                                            .U32(0)
                                            .U32(2)
                                            .U32(0)
                                            .U32(0)
                                            .U32(0xFFFFFF)
                                            .Bytes();
    // 32768 / 8 = 4096 bytes per row × 4096 rows = 16 MiB of pixel data, and 32768 × 4096 pixels
    // is 128 Mpixels.
    bitonal.resize(bitonal.size() + 32768 / 8 * 4096, 0xAA);
    const auto bitonalSize = static_cast<std::uint32_t>(bitonal.size());

    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;  // complete record bytes
        const char* error;
    };
    // Wraps one property in the usual record start and end.
    auto withProperty = [](const std::vector<std::uint8_t>& property) {
        return RecordBytes().Start().Append(property).End().Bytes();
    };
    // Each error is a fragment the message must contain. In "child component", a nested object
    // follows the end of the property list where the record's end should be. In "64-bit out of
    // range", the halves 0 and 1 form 2^32, which no int holds. In the "past the end" cases, the
    // stated length exceeds what is left in the buffer.
    const Case cases[] = {
        {"no signature", RecordBytes().Text("TPF1").Short("TImageListItem").Raw({0}).End().Bytes(),
         "TPF0"},
        {"other class", RecordBytes().Text("TPF0").Short("TButton").Raw({0}).End().Bytes(),
         "TButton"},
        {"inherited prefix",
         RecordBytes().Text("TPF0").Raw({0xF1}).Short("TImageListItem").Raw({0}).End().Bytes(),
         "inherited"},
        {"child component",
         RecordBytes().Start().Raw({0}).Append(RecordBytes().Short("TImage").Bytes()).Bytes(),
         "child"},
        {"unknown property", withProperty(RecordBytes().Short("Visible").Raw({9}).Bytes()),
         "\"Visible\" does not exist"},
        {"integer as string", withProperty(RecordBytes().Short("Left").Raw({6}).Short("1").Bytes()),
         "integer"},
        {"64-bit out of range",
         withProperty(RecordBytes().Short("Left").Raw({19}).U32(0).U32(1).Bytes()), "range"},
        {"unknown kind",
         withProperty(RecordBytes().Short("type").Raw({7}).Short("tyCircle").Bytes()), "tyCircle"},
        {"unknown area",
         withProperty(RecordBytes().Short("ParentType").Raw({7}).Short("ptyLeft").Bytes()),
         "ptyLeft"},
        {"unknown colour",
         withProperty(RecordBytes().Short("Color").Raw({7}).Short("clPink").Bytes()), "clPink"},
        {"other font style",
         withProperty(
             RecordBytes().Short("FontStyle").Raw({11}).Short("fsUnderline").Raw({0}).Bytes()),
         "fsUnderline"},
        {"two-character charset",
         withProperty(RecordBytes().Short("FontCharset").Raw({6}).Short("ab").Bytes()),
         "character"},
        {"boolean as integer", withProperty(RecordBytes().Short("Selected").Raw({2, 1}).Bytes()),
         "boolean"},
        {"floating-point text",
         withProperty(RecordBytes().Short("text").Raw({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Bytes()),
         "string"},
        {"unknown value type", withProperty(RecordBytes().Short("Left").Raw({0x30}).Bytes()),
         "unknown value type"},
        {"other picture class",
         withProperty(RecordBytes()
                          .Short("Picture.Data")
                          .Raw({10})
                          .U32(12)
                          .Short("TJPEGImage")
                          .Raw({0})
                          .Bytes()),
         "TJPEGImage"},
        {"bitmap length mismatch", withProperty(PictureValue(EncodeBmp(test::Filled(2, 2, 0)), 10)),
         "does not match"},
        {"bitmap bigger than its data",
         withProperty(PictureValue(hugeBmp, static_cast<std::uint32_t>(hugeBmp.size()))),
         "past the end"},
        {"1-bit picture of 128 Mpixels", withProperty(PictureValue(bitonal, bitonalSize)),
         "too large"},
        {"compressed bitmap",
         withProperty(PictureValue(rle, static_cast<std::uint32_t>(rle.size()))), "compress"},
        {"long string past the end",
         withProperty(RecordBytes().Short("text").Raw({12}).U32(0xFFFFFFFF).Bytes()), "read error"},
        {"binary past the end",
         withProperty(RecordBytes().Short("Picture.Data").Raw({10}).U32(0x7FFFFFFF).Bytes()),
         "read error"},
        {"wide string past the end",
         withProperty(RecordBytes().Short("text").Raw({18}).U32(0x80000000).Bytes()),
         "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = goodRecord;
        // Each damaged record sits between two good ones; the first must survive, and the last is
        // never reached because reading stops at the damage.
        bytes.insert(bytes.end(), c.record.begin(), c.record.end());
        bytes.insert(bytes.end(), goodRecord.begin(), goodRecord.end());  // never reached
        const ItemRecords back = ReadItemRecords(bytes);
        EXPECT_FALSE(back.Ok());
        EXPECT_THAT(back.error, HasSubstr(c.error));
        // The error offset lies at or past the damaged record, never inside the good record before
        // it.
        EXPECT_GE(back.errorOffset, goodRecord.size());
        ASSERT_EQ(back.items.size(), 1u);
        EXPECT_EQ(back.items[0]->text, "kept");
    }
}

TEST(ItemRecord, EmptyBitmapReadsAsAnItemWithoutPicture) {
    // What the component stream holds for a picture whose bitmap is empty: the class, length 0.
    TImageListItem kept;
    kept.text = "after";
    // A Picture.Data whose bitmap length is 0; the item loads without a picture and reading goes
    // on to the next record.
    auto bytes = RecordBytes().Start().Append(PictureValue({}, 0)).End().Bytes();
    const auto after = Record(kept);
    bytes.insert(bytes.end(), after.begin(), after.end());
    const ItemRecords back = ReadItemRecords(bytes);
    EXPECT_TRUE(back.Ok()) << back.error;
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_FALSE(back.items[0]->HasPicture());
    EXPECT_EQ(back.items[1]->text, "after");
}

// Small pictures keep the every-cut loops quick.
std::vector<std::uint8_t> SmallRecords(std::vector<std::size_t>& ends) {
    HfDocument doc(750);
    doc.Append(test::BackgroundItem(TParentType::ptyFooter, 750, 25, 0xFF));
    doc.Append(
        test::ImageItem(TParentType::ptyHeader, -3, 5, 4, 3, test::Filled(4, 3, qRgb(9, 8, 7))));
    doc.Append(
        test::TextItem(TParentType::ptyHeader, 30, 2, test::Filled(6, 4, qRgb(0, 0, 255)), 750));
    doc.Append(test::LineItem(TParentType::ptyFooter, 4, 5, 1, 0xFFFFFF));
    doc.Append(test::DateItem(TParentType::ptyFooter, 60, 9, 3, 2));
    std::vector<std::uint8_t> all;
    for (const auto& item : doc.Items()) {
        WriteItemRecord(*item, all);
        // `ends` gets the running end offset of each record, so callers know where every complete
        // record stops.
        ends.push_back(all.size());
    }
    return all;
}

TEST(ItemRecord, EveryTruncationIsAnErrorAfterTheCompleteRecords) {
    std::vector<std::size_t> ends;
    const auto all = SmallRecords(ends);
    // Every cut from 1 byte up to one byte short of the whole.
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
        // The span view gives the reader only the first `cut` bytes.
        const ItemRecords back = ReadItemRecords(std::span(all).first(cut));
        std::size_t complete = 0;
        // Counts the records that end at or before the cut; those must be read in full.
        while (complete < ends.size() && ends[complete] <= cut) {
            ++complete;
        }
        // Reading succeeds only when the cut lands exactly on a record's end; a cut inside a
        // record is an error even after complete ones.
        const bool atBoundary = complete > 0 && ends[complete - 1] == cut;
        ASSERT_EQ(back.Ok(), atBoundary) << "cut at " << cut << ": " << back.error;
        ASSERT_EQ(back.items.size(), complete) << "cut at " << cut;
    }
}

TEST(ItemRecord, CorruptedBytesNeverCrashOrInventItems) {
    std::vector<std::size_t> ends;
    const auto all = SmallRecords(ends);
    for (std::size_t at = 0; at < all.size(); ++at) {
        // Each byte in turn is replaced by five values around the sign boundary and the extremes.
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            auto bytes = all;
            bytes[at] = value;
            const ItemRecords back = ReadItemRecords(bytes);
            // Corruption may drop items or end the read early, but it never yields more items than
            // were written, and a failure always carries a message and an offset within the
            // buffer.
            ASSERT_LE(back.items.size(), ends.size());
            if (!back.Ok()) {
                ASSERT_FALSE(back.error.empty());
                ASSERT_LE(back.errorOffset, bytes.size());
            }
        }
    }
}

}  // namespace
}  // namespace deskmate::hfdesigner
