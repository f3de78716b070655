// Character sets of text items: the code pages their bytes are in, and what a face offers.

#include <gtest/gtest.h>

#include <algorithm>

#include "GuiApp.h"
#include "hfedit/Charsets.h"

namespace deskmate::hfedit {
namespace {

// Each case encodes the text into the code page of its charset number, compares the exact bytes,
// then decodes them back, so an encoder and decoder that disagree on any character fail here.
TEST(Charsets, ItemTextRoundTripsThroughItsCodePage) {
    struct Case {
        std::uint8_t charset;
        QString text;
        std::string bytes;
    };
    const Case cases[] = {
        {128, QStringLiteral("議事録 ｱ"), "\x8B\x63\x8E\x96\x98\x5E\x20\xB1"},
        {0, QStringLiteral("Café €5"),
         "Caf\xE9 \x80"
         "5"},
        {0, QStringLiteral("Plain"), "Plain"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        ASSERT_TRUE(EncodeCharsetText(c.text, c.charset, bytes)) << c.text.toStdString();
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(DecodeCharsetText(bytes, c.charset), c.text);
    }
    std::string bytes;
    // Text the code page cannot hold makes EncodeCharsetText return false rather than substitute
    // characters; here ideographs are encoded with charset 0.
    EXPECT_FALSE(EncodeCharsetText(QStringLiteral("議事"), 0, bytes));
    // A byte the code page leaves unassigned still decodes to something.
    EXPECT_EQ(DecodeCharsetText("\x81", 0), QString(QChar(0xFFFD)));
}

// The listed charsets split into double-byte and single-byte ones, and a writing system without a
// charset maps to -1 rather than to a default value.
TEST(Charsets, DoubleByteSetsAndWritingSystems) {
    for (int charset : {128, 129, 130, 134, 136}) {
        EXPECT_TRUE(IsDoubleByteCharset(static_cast<std::uint8_t>(charset)));
    }
    for (int charset : {0, 2, 161, 204, 238}) {
        EXPECT_FALSE(IsDoubleByteCharset(static_cast<std::uint8_t>(charset)));
    }
    EXPECT_EQ(CharsetOfWritingSystem(QFontDatabase::Latin), 0);
    EXPECT_EQ(CharsetOfWritingSystem(QFontDatabase::Japanese), 128);
    EXPECT_EQ(CharsetOfWritingSystem(QFontDatabase::Cyrillic), 204);
    EXPECT_EQ(CharsetOfWritingSystem(QFontDatabase::Ogham), -1);
    EXPECT_EQ(CharsetScriptName(128), QStringLiteral("Japanese"));
}

TEST(Charsets, AJapaneseFaceOffersWesternAndJapaneseOnce) {
    // GuiApp is set up first because CharsetsOfFamily queries the font database; the loop then
    // requires every returned charset to appear exactly once.
    test::GuiApp();
    const std::vector<std::uint8_t> charsets = CharsetsOfFamily(QStringLiteral("IPAexGothic"));
    EXPECT_NE(std::find(charsets.begin(), charsets.end(), 0), charsets.end());
    EXPECT_NE(std::find(charsets.begin(), charsets.end(), 128), charsets.end());
    for (std::uint8_t value : charsets) {
        EXPECT_EQ(std::count(charsets.begin(), charsets.end(), value), 1);
    }
}

}  // namespace
}  // namespace deskmate::hfedit
