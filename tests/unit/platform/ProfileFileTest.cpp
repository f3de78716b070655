/*
 * Tests ProfileFile, which reads and writes section/key/value text files, on files each test puts
 * in its own TempDir with WriteBytes and checks byte for byte with ReadBytes. The reading cases
 * fix the lookup rules. Names match without regard to case, the first section and the first key
 * win, quotes are dropped only in pairs, integers go through ParseProfileInteger, and long values
 * are cut on character boundaries. Three encodings must decode alike. The writing cases check that
 * a write touches only the affected line and keeps the file's encoding. A value it cannot store is
 * refused and the file is left unchanged. A new file appears only by rename, and two concurrent
 * writers lose no key.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/ProfileFile.h"
#include "platform/TextEncoding.h"

namespace deskmate::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// --- Reading -------------------------------------------------------------------------------

constexpr std::string_view kMixedFile =
    "Orphan=before any section\r\n"
    "; a comment line\r\n"
    "[General]\r\n"
    "  Plain   =   spaced value  \r\n"
    "Quoted=\"  kept blanks  \"\r\n"
    "HalfQuoted=\"open only\r\n"
    "Empty=\r\n"
    "no equals sign here\r\n"
    "Twice=first\r\n"
    "TWICE=second\r\n"
    "Inner=a=b\r\n"
    "[general]\r\n"
    "Late=in the second General\r\n"
    "[  other  ]\r\n"
    "Plain=other section\r\n"
    "Tab\t=\tvalue\t";

// One lookup in kMixedFile: the section and key to ask for and the text ReadString must return,
// where "<default>" means the key must count as absent. PrintTo gives gtest a short label such as
// "General/Plain", so a failure names its case.
struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.section << "/" << c.key; }
};

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

// Each case writes the file into a fresh directory and builds a fresh ProfileFile, so no case
// depends on what another left behind.
TEST_P(ProfileReadTest, FollowsTheProfileRules) {
    TempDir dir;
    WriteBytes(dir / "a.ini", kMixedFile);
    const ProfileFile ini(dir / "a.ini");
    const ReadCase& c = GetParam();
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
        << "[" << c.section << "] " << c.key;
}

// Some cases are less plain than they look. "Tab" is absent from General because its line sits
// under [  other  ]. "Late" lies in the second, lower-case [general], which the lookup never
// reaches. "Orphan" comes before any section, so even the empty section name does not find it. A
// line without "=" is no key at all. The last case for "other" shows that tabs are trimmed like
// spaces and that a final line without a line end is still read.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileReadTest,
    ::testing::Values(ReadCase{"General", "Plain", "spaced value"},
                      ReadCase{"GENERAL", "plain", "spaced value"},      // case-insensitive
                      ReadCase{"General", "Quoted", "  kept blanks  "},  // quotes dropped
                      ReadCase{"General", "HalfQuoted", "\"open only"},  // not a pair
                      ReadCase{"General", "Empty", ""},                  // present, empty
                      ReadCase{"General", "Missing", "<default>"},
                      ReadCase{"General", "no equals sign here", "<default>"},
                      ReadCase{"General", "Twice", "first"},     // first key wins
                      ReadCase{"General", "Inner", "a=b"},       // first "=" splits
                      ReadCase{"General", "Late", "<default>"},  // first section only
                      ReadCase{"General", "Tab", "<default>"},
                      ReadCase{"Other", "Plain", "other section"},  // blanks in brackets
                      ReadCase{"other", "Tab", "value"},            // tabs, no final EOL
                      ReadCase{"", "Orphan", "<default>"},
                      ReadCase{"Missing", "Plain", "<default>"}));

// A path with no file behaves like an empty file: every typed read returns its default and no
// section exists.
TEST(ProfileFileTest, MissingFileReadsAsEmpty) {
    TempDir dir;
    const ProfileFile ini(dir / "none.ini");
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("A", "B", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadInteger("A", "B", 42), 42);
    EXPECT_FALSE(ini.HasSection("A"));
}

// The text given to ParseProfileInteger and the int32 it must return; the test always passes -7 as
// the default, so -7 marks a rejected text.
struct IntegerCase {
    const char* text;
    std::int32_t expected;
    friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class ProfileIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ProfileIntegerTest, ParsesHexDecimalOrGivesTheDefault) {
    EXPECT_EQ(ParseProfileInteger(GetParam().text, -7), GetParam().expected)
        << "\"" << GetParam().text << "\"";
}

// Hex is read as an unsigned 32-bit pattern. So "0xFFFFFFFF" wraps to -1, "0x100000000" overflows
// to the default, and hex takes no sign. Decimal accepts one sign and leading zeros but must fit
// int32 exactly: "2147483648" is one past the top and falls back. Any stray or inner character, an
// empty text or a lone sign also gives the default. The minimum is spelt -2147483647 - 1 because
// the literal 2147483648 on its own is not an int.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileIntegerTest,
    ::testing::Values(IntegerCase{"0x1F4", 500}, IntegerCase{"0X1f4", 500},
                      IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"0x7fffffff", 2147483647},
                      IntegerCase{"0x100000000", -7}, IntegerCase{"0x", -7},
                      IntegerCase{"0x1G", -7}, IntegerCase{"-0x10", -7}, IntegerCase{"500", 500},
                      IntegerCase{"+12", 12}, IntegerCase{"-12", -12}, IntegerCase{"007", 7},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", -7},
                      IntegerCase{"abc", -7}, IntegerCase{"12abc", -7}, IntegerCase{"1 2", -7},
                      IntegerCase{"", -7}, IntegerCase{"-", -7}, IntegerCase{"0", 0}));

// The key is found without regard to case, blanks around "=" are trimmed before parsing, and the
// quoted "42" is unquoted before it is parsed. ReadBool reads "1" as true and "0" as false, and a
// missing key gives the default.
TEST(ProfileFileTest, ReadsIntegersAndSwitchesFromTheFile) {
    TempDir dir;
    WriteBytes(dir / "a.ini", "[S]\nHex = 0x1F4\nBad=abc\nOn=1\nOff=0\nQuoted=\"42\"\n");
    const ProfileFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadInteger("s", "hex", 9), 500);
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 9), 9);
    EXPECT_EQ(ini.ReadInteger("S", "Quoted", 9), 42);
    EXPECT_TRUE(ini.ReadBool("S", "On", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
    EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
}

// ReadString returns at most 2047 bytes by default and never splits a character: it stops before
// the character that would pass the limit. For the Shift-JIS file the limit counts the file's own
// two-byte characters, so 1023 characters come back even though they take 3069 bytes as UTF-8. The
// optional last argument lowers the limit the same way.
TEST(ProfileFileTest, CutsLongValuesTo2047BytesOnCharacterBoundaries) {
    const auto repeat = [](std::string_view piece, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += piece;
        return out;
    };
    constexpr std::string_view kKanjiUtf8 = "\xE6\xBC\xA2";  // U+6F22, 0x8ABF in Shift-JIS
    constexpr std::string_view kKanjiSjis = "\x8A\xBF";
    TempDir dir;
    const std::string ascii(3000, 'a');
    WriteBytes(dir / "u.ini", "[S]\nAscii=" + ascii + "\nKanji=" + repeat(kKanjiUtf8, 700) + "\n");
    WriteBytes(dir / "s.ini", "[S]\nKanji=" + repeat(kKanjiSjis, 1100) + "\n");
    const ProfileFile utf8(dir / "u.ini");
    const ProfileFile sjis(dir / "s.ini");
    // Guards the counts below, which hold only if these bytes are detected as Shift-JIS rather
    // than some other encoding.
    ASSERT_EQ(sjis.Encoding(), ProfileEncoding::ShiftJis);

    // 3000 ASCII bytes come back as exactly the first 2047.
    EXPECT_EQ(utf8.ReadString("S", "Ascii", ""), ascii.substr(0, 2047));
    // 682 characters of 3 bytes are 2046 bytes; the next would make 2049.
    EXPECT_EQ(utf8.ReadString("S", "Kanji", ""), repeat(kKanjiUtf8, 682));
    // 1023 double-byte characters are 2046 bytes; the next would make 2048.
    EXPECT_EQ(sjis.ReadString("S", "Kanji", ""), repeat(kKanjiUtf8, 1023));
    // Readers with a smaller buffer of their own.
    EXPECT_EQ(sjis.ReadString("S", "Kanji", "", 1023), repeat(kKanjiUtf8, 511));
}

// The same text is stored as plain UTF-8, as UTF-8 behind a byte-order mark and as Shift-JIS. Each
// file must be detected as such and read back identically. That includes half-width katakana,
// full-width letters, backslash and tilde, and a non-ASCII section name looked up together with a
// lower-case key.
TEST(ProfileFileTest, DecodesEveryEncodingToTheSameTexts) {
    TempDir dir;
    const std::string text = "[一般]\r\nTitle=設定 ＭＳ ゴシック ｶﾅ \\ ~\r\n";
    const auto sjis = EncodeShiftJis(text);
    ASSERT_TRUE(sjis.has_value());
    WriteBytes(dir / "plain.ini", text);
    // Putting the UTF-8 byte-order mark in front is what makes the reader report Utf8WithBom.
    WriteBytes(dir / "bom.ini", "\xEF\xBB\xBF" + text);
    WriteBytes(dir / "sjis.ini", *sjis);

    const struct {
        const char* name;
        ProfileEncoding encoding;
    } files[] = {{"plain.ini", ProfileEncoding::Utf8},
                 {"bom.ini", ProfileEncoding::Utf8WithBom},
                 {"sjis.ini", ProfileEncoding::ShiftJis}};
    for (const auto& file : files) {
        const ProfileFile ini(dir / file.name);
        EXPECT_EQ(ini.Encoding(), file.encoding) << file.name;
        EXPECT_EQ(ini.ReadString("一般", "title", ""), "設定 ＭＳ ゴシック ｶﾅ \\ ~") << file.name;
    }
}

// --- Writing -------------------------------------------------------------------------------

TEST(ProfileFileTest, ReplacingAKeyKeepsEveryOtherByte) {
    TempDir dir;
    // Comment lines, blanks around the old value, a blank line, another section with the same key
    // and a last line with neither "=" nor a line end must all survive unchanged.
    const std::string before =
        "; comment\r\n[A]\r\n  Key  =  old  \r\nOther = \"x\"\r\n\r\n[B]\r\nKey=b\r\njunk line";
    WriteBytes(dir / "a.ini", before);
    ProfileFile ini(dir / "a.ini");
    // Section and key match without regard to case. The old line is replaced by one in the
    // caller's spelling, with no blanks around "=", and its CRLF ending is kept.
    ASSERT_TRUE(ini.WriteString("a", "KEY", "new"));
    EXPECT_EQ(ReadBytes(dir / "a.ini"),
              "; comment\r\n[A]\r\nKEY=new\r\nOther = \"x\"\r\n\r\n[B]\r\nKey=b\r\njunk line");
    EXPECT_EQ(ini.ReadString("A", "Key", ""), "new");

    // Writing the value a key already reads as leaves its line (quotes, blanks) alone.
    ASSERT_TRUE(ini.WriteString("A", "Other", "x"));
    EXPECT_NE(ReadBytes(dir / "a.ini").find("Other = \"x\"\r\n"), std::string::npos);
}

TEST(ProfileFileTest, AddsKeysAtTheEndOfTheirSectionAndNewSectionsAtTheEnd) {
    TempDir dir;
    // LF endings, a blank line between sections and a last line with no line end.
    WriteBytes(dir / "a.ini", "[A]\nOne=1\n\n[B]\nTwo=2");
    ProfileFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.WriteInteger("A", "Three", 3));
    ASSERT_TRUE(ini.WriteInteger("B", "Four", -4));
    ASSERT_TRUE(ini.WriteString("C", "Five", "five"));
    // A new key goes straight after the last key of its section, before the blank line. The
    // unterminated "Two=2" first gets a line end so that "Four" starts a line of its own. A new
    // section is appended at the end of the file.
    EXPECT_EQ(ReadBytes(dir / "a.ini"),
              "[A]\nOne=1\nThree=3\n\n[B]\nTwo=2\nFour=-4\n[C]\nFive=five\n");
}

// Found by fuzzing: a file that ends in a lone carriage return after a section name. The writer
// gave that line its end, turning the CR into a CRLF, and the reader then saw another section.
TEST(ProfileFileTest, ALastLineEndingInACarriageReturnKeepsItsSection) {
    TempDir dir;
    // Only "[S" followed by a carriage return: no closing bracket and no line feed. Whatever the
    // writer does with this line, K must read back under S through a fresh object.
    WriteBytes(dir / "a.ini", "[S\r");
    ASSERT_TRUE(ProfileFile(dir / "a.ini").WriteString("S", "K", "S"));
    EXPECT_EQ(ProfileFile(dir / "a.ini").ReadString("S", "K", "<missing>"), "S");
}

TEST(ProfileFileTest, CreatesAMissingFile) {
    TempDir dir;
    ProfileFile ini(dir / "new.ini");
    // The file is created holding just the section header and the key, with LF endings. The
    // brackets inside the key name do not start a section, as the case-insensitive ReadInteger on
    // a new object shows.
    ASSERT_TRUE(ini.WriteString("QC", "TestItem[0]", "5"));
    EXPECT_EQ(ReadBytes(dir / "new.ini"), "[QC]\nTestItem[0]=5\n");
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ProfileFile(dir / "new.ini").ReadInteger("qc", "testitem[0]", 0), 5);
}

TEST(ProfileFileTest, ValuesThatWouldNotReadBackAreQuoted) {
    TempDir dir;
    ProfileFile ini(dir / "a.ini");
    // Written bare, each of these would lose its outer blanks or its own quotes when read, so the
    // writer has to quote it. Rereading through a fresh object proves the bytes on disk
    // round-trip. Each pass replaces the line the previous pass wrote.
    for (const std::string value : {"  padded ", "\"quoted\"", "trailing blank "}) {
        ASSERT_TRUE(ini.WriteString("S", "K", value));
        EXPECT_EQ(ProfileFile(dir / "a.ini").ReadString("S", "K", ""), value);
    }
}

TEST(ProfileFileTest, KeepsTheEncodingOfTheFile) {
    TempDir dir;
    const auto sjis = EncodeShiftJis("[表示]\r\n題名=古い\r\n備考=そのまま\r\n");
    ASSERT_TRUE(sjis.has_value());
    WriteBytes(dir / "s.ini", *sjis);
    WriteBytes(dir / "b.ini", "\xEF\xBB\xBF[A]\nK=v\n");

    ProfileFile shiftJis(dir / "s.ini");
    ASSERT_EQ(shiftJis.Encoding(), ProfileEncoding::ShiftJis);
    // Only the changed line differs: the other line, the CRLF endings and the Shift-JIS bytes stay
    // as they were.
    ASSERT_TRUE(shiftJis.WriteString("表示", "題名", "新しい"));
    EXPECT_EQ(ReadBytes(dir / "s.ini"),
              *EncodeShiftJis("[表示]\r\n題名=新しい\r\n備考=そのまま\r\n"));

    // A character Shift-JIS has no code for is refused, and the file stays as it was.
    const std::string kept = ReadBytes(dir / "s.ini");
    const auto refused = shiftJis.WriteString("表示", "題名", "\xF0\x9F\x98\x80");
    EXPECT_FALSE(refused);
    // The failed result converts to false and carries an error text that names the file.
    EXPECT_NE(refused.error.find("s.ini"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "s.ini"), kept);

    ProfileFile bom(dir / "b.ini");
    // The byte-order mark stays in front after the rewrite, and the new value is stored as UTF-8.
    ASSERT_TRUE(bom.WriteString("A", "K", "値"));
    EXPECT_EQ(ReadBytes(dir / "b.ini"), "\xEF\xBB\xBF[A]\nK=値\n");
}

// Neither object has seen the other's write. The second write must start from the file as it now
// is on disk, not from what the second object knew when it was built, or "One" would be lost.
TEST(ProfileFileTest, KeepsWhatOthersWroteSinceItWasRead) {
    TempDir dir;
    ProfileFile first(dir / "a.ini");
    ProfileFile second(dir / "a.ini");
    ASSERT_TRUE(first.WriteString("S", "One", "1"));
    ASSERT_TRUE(second.WriteString("S", "Two", "2"));
    const ProfileFile reread(dir / "a.ini");
    EXPECT_EQ(reread.ReadString("S", "One", ""), "1");
    EXPECT_EQ(reread.ReadString("S", "Two", ""), "2");
}

TEST(ProfileFileTest, ReportsWritesThatCannotBeDone) {
    TempDir dir;
    // A file inside a folder that does not exist cannot be written, and the error names the
    // missing folder.
    ProfileFile nowhere(dir / "no-such-folder" / "a.ini");
    const auto result = nowhere.WriteString("S", "K", "v");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("no-such-folder"), std::string::npos) << result.error;

    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(ProfileFile(dir / "folder.ini").WriteString("S", "K", "v"));

    WriteBytes(dir / "a.ini", "[S]\nK=v\n");
    ProfileFile ini(dir / "a.ini");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {{"S", "K", "two\nlines"}, {"S", "", "v"},   {"", "K", "v"},
                   {"S", "K=", "v"},         {"S]", "K", "v"}, {"S", "K\r", "v"}};
    for (const auto& c : refused) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ReadBytes(dir / "a.ini"), "[S]\nK=v\n");
}

// The write must leave the link a link and put the new bytes into its target, so the file must be
// replaced at the target's path, not at the link's.
TEST(ProfileFileTest, WritingThroughALinkChangesItsTarget) {
    TempDir dir;
    WriteBytes(dir / "real.ini", "[S]\nK=old\n");
    std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
    ProfileFile ini(dir / "link.ini");
    ASSERT_TRUE(ini.WriteString("S", "K", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadBytes(dir / "real.ini"), "[S]\nK=new\n");
}

// --- Hostile or shared files -----------------------------------------------------------------

TEST(ProfileFileTest, ShiftJisRefusesTextThatWouldReadBackChanged) {
    // Code page 932 maps these to neighbours (backslash, tilde, full-width forms): written, the
    // file would hand back a different text.
    TempDir dir;
    const std::string original = *EncodeShiftJis("[S]\r\nK=古い\r\n");
    WriteBytes(dir / "s.ini", original);
    ProfileFile ini(dir / "s.ini");
    ASSERT_EQ(ini.Encoding(), ProfileEncoding::ShiftJis);
    // A yen sign, an overline, a wave dash and a minus sign. Each must make EncodeShiftJis fail,
    // and the write must be refused with the file left byte for byte as it was.
    for (const char* text : {"¥100", "a‾b", "〜", "−5"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(EncodeShiftJis(text).has_value());
        EXPECT_FALSE(ini.WriteString("S", "K", text));
        EXPECT_EQ(ReadBytes(dir / "s.ini"), original);
    }
    ASSERT_TRUE(ini.WriteString("S", "K", "～－"));  // the full-width forms themselves are fine
    EXPECT_EQ(ProfileFile(dir / "s.ini").ReadString("S", "K", ""), "～－");
}

TEST(ProfileFileTest, OversizedFileIsNeitherParsedNorRewritten) {
    TempDir dir;
    std::string huge = "[S]\nK=v\n";
    // One byte past kMaxFileBytes, padded with line feeds, so a valid entry sits at the very
    // start. The reader still gives the default and the writer refuses.
    huge.resize(ProfileFile::kMaxFileBytes + 1, '\n');
    WriteBytes(dir / "big.ini", huge);
    ProfileFile ini(dir / "big.ini");
    EXPECT_EQ(ini.ReadString("S", "K", "fallback"), "fallback");
    const auto result = ini.WriteString("S", "K", "w");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("big.ini"), std::string::npos) << result.error;
    // The size is unchanged, so the refused write left the file alone.
    EXPECT_EQ(std::filesystem::file_size(dir / "big.ini"), huge.size());
}

TEST(ProfileFileTest, NewFileAppearsWholeUnderItsName) {
    TempDir dir;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches the directory for files created in it and files renamed into it while a new file is
    // written.
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    ASSERT_TRUE(ProfileFile(dir / "new.ini").WriteString("S", "K", "v"));

    std::vector<std::uint32_t> eventsOnName;
    alignas(inotify_event) char buffer[4096];
    // The descriptor is non-blocking, so the loop drains the queued events and stops once read
    // finds nothing left. Records vary in length: each is the fixed header plus len bytes of name.
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && std::string(event->name) == "new.ini") {
                // Only the create and moved-to bits are kept, so each entry shows how the name
                // came to exist.
                eventsOnName.push_back(event->mask & (IN_CREATE | IN_MOVED_TO));
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    // Never created empty under its own name: written beside it and renamed into place.
    EXPECT_EQ(eventsOnName, std::vector<std::uint32_t>{IN_MOVED_TO});

    // The umask can only be read by setting it, so it is set to 0 and restored at once. The
    // renamed-in file must end up with 0666 filtered by it, as a file created directly would.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat((dir / "new.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// Two threads, each with its own ProfileFile, write 60 distinct keys each into one file. Every key
// of both threads must be present afterwards, so no write may undo another's.
TEST(ProfileFileTest, ConcurrentWritersLoseNoUpdate) {
    TempDir dir;
    constexpr int kWrites = 60;
    auto writer = [&dir](const std::string& prefix) {
        ProfileFile ini(dir / "shared.ini");
        for (int i = 0; i < kWrites; ++i) {
            ASSERT_TRUE(ini.WriteInteger("S", prefix + std::to_string(i), i));
        }
    };
    std::thread first(writer, "A");
    std::thread second(writer, "B");
    first.join();
    second.join();
    const ProfileFile result(dir / "shared.ini");
    int missing = 0;
    for (int i = 0; i < kWrites; ++i) {
        missing += result.HasKey("S", "A" + std::to_string(i)) ? 0 : 1;
        missing += result.HasKey("S", "B" + std::to_string(i)) ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace deskmate::platform
