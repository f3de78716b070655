#include <gtest/gtest.h>

#include "platform/TextEncoding.h"

namespace deskmate::platform {
namespace {

TEST(TextEncodingTest, RecognisesWellFormedUtf8Only) {
    const struct {
        std::string_view bytes;
        bool valid;
    } cases[] = {{"", true},
                 {"plain", true},
                 {"\xE8\xA8\xAD\xE5\xAE\x9A", true},  // 設定
                 {"\xF0\x9F\x98\x80", true},          // outside the basic plane
                 {"\xC0\xAF", false},                 // overlong "/"
                 {"\xED\xA0\x80", false},             // surrogate
                 {"\xF4\x90\x80\x80", false},         // above U+10FFFF
                 {"\xE8\xA8", false},                 // cut short
                 {"\x90\xDD\x92\xE8", false}};        // 設定 in Shift-JIS
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST(TextEncodingTest, ConvertsShiftJisBothWays) {
    const std::string text = "設定 ＭＳ ゴシック ｶﾅ abc \\ ~ ①";
    const auto sjis = EncodeShiftJis(text);
    ASSERT_TRUE(sjis.has_value());
    EXPECT_EQ(sjis->substr(0, 4), "\x90\xDD\x92\xE8");
    EXPECT_EQ(DecodeShiftJis(*sjis), text);

    EXPECT_FALSE(EncodeShiftJis("\xF0\x9F\x98\x80").has_value());  // no code for it
    EXPECT_FALSE(EncodeShiftJis("\xC0\xAF").has_value());          // not UTF-8 to begin with
}

TEST(TextEncodingTest, MarksBytesThatAreNotShiftJisAndGoesOn) {
    EXPECT_EQ(DecodeShiftJis("a\x81"), "a\xEF\xBF\xBD");       // lead byte at the end
    EXPECT_EQ(DecodeShiftJis("\x81\x20z"), "\xEF\xBF\xBD z");  // lead byte, bad trail
    EXPECT_EQ(SanitizeUtf8("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(TextEncodingTest, CountsShiftJisBytesPerCharacter) {
    const std::string text = "aｶ設";
    EXPECT_EQ(ShiftJisLength(text, 0), 1u);
    EXPECT_EQ(ShiftJisLength(text, 1), 1u);  // half-width katakana
    EXPECT_EQ(ShiftJisLength(text, 4), 2u);
    EXPECT_EQ(Utf8SequenceLength(text, 4), 3u);
}

}  // namespace
}  // namespace deskmate::platform
