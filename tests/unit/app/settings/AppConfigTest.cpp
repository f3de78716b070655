/*
 * Checks how the settings record is read from a folder's texts file and its service, factory and
 * QC mode files. It covers the defaults when files are absent, the number and text rules, and the
 * same result from Shift JIS, UTF-8 and UTF-8 with a byte-order mark. LoadAppConfig fills the
 * record that Config and ConfigFolder return, and SaveTestPlan then rewrites only the TestItem
 * lines of that folder's QC file. Each test writes into its own TempDir. The last tests check that
 * the shipped JPN and ENG files carry every key and the order in which ChooseTextsFile picks a
 * texts file.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/ProfileFile.h"
#include "platform/TextEncoding.h"
#include "settings/AppConfig.h"

namespace deskmate::settings {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Read from the source tree, so the language tests check the files as committed;
// TheBuildShipsBothLanguagesUnderShare then compares the build's copies with these byte for byte.
const std::filesystem::path kLanguageFiles =
    std::filesystem::path(DESKMATE_SOURCE_DIR) / "resources/ini";

TEST(AppConfigTest, WithoutFilesEveryValueIsTheJapaneseDefault) {
    TempDir dir;
    // An empty folder holds none of the ini files, so every field must come from the built-in
    // defaults: equality with a value-initialised AppConfig proves that, and the checks below pin
    // a few of those values.
    const AppConfig config = ReadAppConfig(dir.Path());
    EXPECT_EQ(config, AppConfig{});
    EXPECT_EQ(config.Mode_Font, "ＭＳ ゴシック");
    EXPECT_EQ(config.Mode_Font_Size, 9);
    EXPECT_EQ(config.Mode_Font_Charset, 128);
    EXPECT_EQ(config.CaptureWait, 500);
    EXPECT_EQ(config.Filter4, 1);
    EXPECT_EQ(config.FilterDiv, 9);
    EXPECT_EQ(config.FilterL8, 1);
    EXPECT_EQ(config.FilterLDiv, 9);
    EXPECT_EQ(config.SpBtCloseHint, "終了");
    EXPECT_EQ(config.ComboDisplay5, "ディスプレイ５");
    EXPECT_EQ(config.MsgModeErr, "本体がアップデートモードになっています. ");
    EXPECT_EQ(config.MsgUpDateModeErr2,
              "本体がアップデートモードになっていません。一旦本体のAC電源を切り、"
              "フィードボタンを押しながらAC電源を投入してからやり直し てください。");
    EXPECT_EQ(config.ServiceMode, 0);
    EXPECT_EQ(config.QCMode, 0);
    EXPECT_EQ(config.TestItem, (std::array<std::int32_t, 8>{}));
}

// One [General] body and the three values expected after reading it; keys the lines leave out keep
// their defaults of 500, 9 and 128.
struct GeneralCase {
    const char* lines;
    std::int32_t captureWait;
    int fontSize;
    int fontCharset;
    // Newlines become spaces so a failing case prints its lines on one line in the test output.
    friend void PrintTo(const GeneralCase& c, std::ostream* os) {
        for (const char* p = c.lines; *p; ++p) *os << (*p == '\n' ? ' ' : *p);
    }
};

class AppConfigGeneralTest : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(AppConfigGeneralTest, ReadsNumbersByTheProfileRules) {
    TempDir dir;
    WriteBytes(dir / kAppIniName, std::string("[General]\n") + GetParam().lines);
    const AppConfig config = ReadAppConfig(dir.Path());
    EXPECT_EQ(config.CaptureWait, GetParam().captureWait);
    EXPECT_EQ(config.Mode_Font_Size, GetParam().fontSize);
    EXPECT_EQ(config.Mode_Font_Charset, GetParam().fontCharset);
}

// 0x1F4 is 500, the same as the default, so that case passes whether or not the hex form is
// parsed. "abc" also leaves 500. "capturewait = -3" shows that the key matches regardless of case,
// the spaces around "=" are skipped and the sign is kept. For the low byte: 266 is 0x10A, giving
// 10; -1 gives 255; 0x180 gives 128. "big" keeps the default 9.
INSTANTIATE_TEST_SUITE_P(
    Values, AppConfigGeneralTest,
    ::testing::Values(GeneralCase{"CaptureWait=0x1F4\n", 500, 9, 128},
                      GeneralCase{"CaptureWait=abc\n", 500, 9, 128},
                      GeneralCase{"CaptureWait=250\n", 250, 9, 128},
                      GeneralCase{"capturewait = -3\n", -3, 9, 128},
                      // Only the low byte of font size and character set counts.
                      GeneralCase{"Mode_Font_Size=266\nMode_Font_Charset=0\n", 500, 10, 0},
                      GeneralCase{"Mode_Font_Size=-1\nMode_Font_Charset=0x180\n", 500, 255, 128},
                      GeneralCase{"Mode_Font_Size=big\n", 500, 9, 128}));

// The 5000-byte value is cut to its first 2047 bytes, and the key on the next line still reads
// normally, so the long line does not run into MsgCmdErr.
TEST(AppConfigTest, CutsTextsLongerThan2047Bytes) {
    TempDir dir;
    WriteBytes(dir / kAppIniName,
               "[MessageText]\nMsgPrintErr=" + std::string(5000, 'x') + "\nMsgCmdErr=short\n");
    const AppConfig config = ReadAppConfig(dir.Path());
    EXPECT_EQ(config.MsgPrintErr, std::string(2047, 'x'));
    EXPECT_EQ(config.MsgCmdErr, "short");
}

// A section header is written whenever a key's section differs from the previous key's. Number
// keys get 7; the others get a text mixing full-width characters and half-width katakana, so the
// Shift JIS file really needs both kinds of encoding.
TEST(AppConfigTest, ShiftJisAndUtf8FilesWithTheSameTextsGiveTheSameRecord) {
    // Every key with a Japanese text of its own (numbers where the key is a number).
    std::string text;
    std::string section;
    for (const AppConfigKey& key : AppConfigKeys()) {
        if (key.section != section) {
            section = key.section;
            text += "[" + section + "]\r\n";
        }
        const bool number = section == "Filters" || std::string_view(key.key) == "CaptureWait" ||
                            std::string_view(key.key).starts_with("Mode_Font_");
        text += std::string(key.key) + "=" +
                (number ? "7" : "試験・" + std::string(key.key) + "（全角）ｶﾅ") + "\r\n";
    }
    // An empty result would mean some character has no Shift JIS form, so the test stops before
    // writing anything.
    const auto encoded = platform::EncodeShiftJis(text);
    ASSERT_TRUE(encoded.has_value());
    TempDir utf8;
    TempDir bom;
    TempDir sjis;
    WriteBytes(utf8 / kAppIniName, text);
    // The record must equal the plain UTF-8 one, so the byte-order mark must not end up in the
    // first section name.
    WriteBytes(bom / kAppIniName, "\xEF\xBB\xBF" + text);
    WriteBytes(sjis / kAppIniName, *encoded);
    // Confirms the encoded file is seen as Shift JIS, so the comparison below goes through the
    // decoding path rather than reading the raw bytes as UTF-8.
    ASSERT_EQ(platform::ProfileFile(sjis / kAppIniName).Encoding(),
              platform::ProfileEncoding::ShiftJis);

    const AppConfig fromUtf8 = ReadAppConfig(utf8.Path());
    EXPECT_EQ(fromUtf8.MsgCmdErr, "試験・MsgCmdErr（全角）ｶﾅ");
    EXPECT_EQ(fromUtf8.Mode_Font, "試験・Mode_Font（全角）ｶﾅ");
    EXPECT_EQ(fromUtf8.FilterL3, 7);
    EXPECT_EQ(ReadAppConfig(sjis.Path()), fromUtf8);
    EXPECT_EQ(ReadAppConfig(bom.Path()), fromUtf8);
}

// "[factory]" and "factorymode = 0x2" show that section and key names match regardless of case and
// that hex is read here (2, and 0x10 gives 16). TestWait has six slots, indexes 0 to 5, so
// TestWait[6]=99 appears nowhere while TestWait[5]=30 fills the last slot.
TEST(AppConfigTest, ReadsTheModeFiles) {
    TempDir dir;
    WriteBytes(dir / kServiceIniName, "[Service]\nServiceMode=1\n");
    WriteBytes(dir / kFactoryIniName, "[factory]\nfactorymode = 0x2\n");
    WriteBytes(dir / kQcIniName,
               "[QC]\nQCMode=1\nTestItem[0]=3\nTestItem[7]=0x10\nTestWait[5]=30\n"
               "TestWait[6]=99\nTestScan=1\nWHLevel=200\n");
    const AppConfig config = ReadAppConfig(dir.Path());
    EXPECT_EQ(config.ServiceMode, 1);
    EXPECT_EQ(config.FactoryMode, 2);
    EXPECT_EQ(config.QCMode, 1);
    EXPECT_EQ(config.TestItem, (std::array<std::int32_t, 8>{3, 0, 0, 0, 0, 0, 0, 16}));
    EXPECT_EQ(config.TestWait, (std::array<std::int32_t, 6>{0, 0, 0, 0, 0, 30}));
    EXPECT_EQ(config.TestScan, 1);
    EXPECT_EQ(config.WHLevel, 200);
}

TEST(AppConfigTest, LoadingNeverWritesAQcFileWithQcModeOff) {
    TempDir dir;
    const std::string qc = "[QC]\r\nQCMode=0\r\nTestItem[0]=4\r\nTestItem[1]=2\r\n";
    WriteBytes(dir / kQcIniName, qc);
    const auto stamp = std::filesystem::last_write_time(dir / kQcIniName);

    // LoadAppConfig keeps the folder for ConfigFolder and the record for Config. The QC file must
    // come back byte for byte with its write time unchanged, so loading with QCMode 0 leaves the
    // file as it was.
    LoadAppConfig(dir.Path());
    EXPECT_EQ(ConfigFolder(), dir.Path());
    EXPECT_EQ(Config().QCMode, 0);
    EXPECT_EQ(Config().TestItem[0], 4);
    EXPECT_EQ(ReadBytes(dir / kQcIniName), qc);
    EXPECT_EQ(std::filesystem::last_write_time(dir / kQcIniName), stamp);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.Path())->path().filename(), kQcIniName);
}

// The existing TestItem[0] and TestItem[1] lines are rewritten in place, with the spaces of
// "TestItem[1] = 8" dropped. TestItem[2] to [7] are added at the end of [QC], before the blank
// line that precedes [Notes]. The comment line, the other keys, the CRLF endings and [Notes] stay
// as they were.
TEST(AppConfigTest, SaveTestPlanWritesTheEightItemsAndKeepsTheRest) {
    TempDir dir;
    WriteBytes(dir / kQcIniName,
               "; inspection plan\r\n[QC]\r\nQCMode=1\r\nTestItem[0]=9\r\nTestWait[0]=15\r\n"
               "TestItem[1] = 8\r\nTestScan=1\r\nWHLevel=120\r\n\r\n[Notes]\r\nBy=line 3\r\n");
    LoadAppConfig(dir.Path());
    ASSERT_TRUE(SaveTestPlan({1, 2, 3, 4, 5, 6, 7, -1}));

    EXPECT_EQ(ReadBytes(dir / kQcIniName),
              "; inspection plan\r\n[QC]\r\nQCMode=1\r\nTestItem[0]=1\r\nTestWait[0]=15\r\n"
              "TestItem[1]=2\r\nTestScan=1\r\nWHLevel=120\r\nTestItem[2]=3\r\nTestItem[3]=4\r\n"
              "TestItem[4]=5\r\nTestItem[5]=6\r\nTestItem[6]=7\r\nTestItem[7]=-1\r\n\r\n"
              "[Notes]\r\nBy=line 3\r\n");
    const AppConfig reread = ReadAppConfig(dir.Path());
    EXPECT_EQ(reread.TestItem, (std::array<std::int32_t, 8>{1, 2, 3, 4, 5, 6, 7, -1}));
    EXPECT_EQ(reread.TestWait[0], 15);
    EXPECT_EQ(reread.WHLevel, 120);
    // The record in memory is the plan as loaded; it is never reloaded.
    EXPECT_EQ(Config().TestItem[0], 9);
}

// LoadAppConfig accepts a folder that does not exist; the failure shows only when SaveTestPlan
// writes, and the result is false with an error text that names the QC file.
TEST(AppConfigTest, SaveTestPlanReportsAFolderItCannotWriteTo) {
    TempDir dir;
    LoadAppConfig(dir / "gone");
    const SaveResult result = SaveTestPlan({});
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(kQcIniName), std::string::npos) << result.error;
}

// --- The shipped language files --------------------------------------------------------------

// Keys the header/footer designer (section FormHF) and its text dialog (section StringDialog)
// read from Vantor_dm.ini themselves; a missing one would show as "0".
const char* const kDesignerKeys[] = {
    "Caption",          "ShowHintBtnSave",     "ShowHintBtnSaveAs",
    "ShowHintBtnUndo",  "ShowHintBtnRedo",     "ShowHintBtnDelete",
    "ShowHintBtnImage", "ShowHintBtnText",     "ShowHintBtnDate",
    "ShowHintBtnColor", "ShowHintBtnLine",     "ShowHintBtnGrid",
    "HintBtnSave",      "HintBtnSaveAs",       "HintBtnUndo",
    "HintBtnRedo",      "HintBtnDelete",       "HintBtnImage",
    "HintBtnText",      "HintBtnDate",         "HintBtnColor",
    "HintBtnLine",      "HintBtnGrid",         "PopupLine1",
    "PopupLine2",       "PopupLine3",          "PopupDate1",
    "PopupDate2",       "PopupDate3",          "TitleHeader",
    "TitleFooter",      "OpenSaveFilter",      "OpenSaveDefaultExt",
    "OpenImageFilter",  "ImgWarning",          "ImgWarningCaption",
    "CloseWarning",     "CloseWarningCaption", "PopupFront",
    "PopupBack"};
const char* const kTextDialogKeys[] = {"Caption",          "ButtonOK",           "ButtonCancel",
                                       "ShowHintBtnColor", "ShowHintFont",       "ShowHintFontSize",
                                       "ShowHintFontBold", "ShowHintFontItalic", "ShowHintCharset",
                                       "HintBtnColor",     "HintFont",           "HintFontSize",
                                       "HintFontBold",     "HintFontItalic",     "HintCharset"};

class LanguageFileTest : public ::testing::TestWithParam<const char*> {};

// The size check keeps the key loop meaningful, with more than 170 keys each required in its own
// section. The FormHF and StringDialog keys are checked the same way against their own sections.
TEST_P(LanguageFileTest, HoldsEveryKeyTheWindowsRead) {
    const platform::ProfileFile ini(kLanguageFiles / GetParam() / kAppIniName);
    ASSERT_TRUE(ini.Exists());
    EXPECT_GT(AppConfigKeys().size(), 170u);
    for (const AppConfigKey& key : AppConfigKeys()) {
        EXPECT_TRUE(ini.HasKey(key.section, key.key)) << "[" << key.section << "] " << key.key;
    }
    for (const char* key : kDesignerKeys) {
        EXPECT_TRUE(ini.HasKey("FormHF", key)) << "[FormHF] " << key;
    }
    for (const char* key : kTextDialogKeys) {
        EXPECT_TRUE(ini.HasKey("StringDialog", key)) << "[StringDialog] " << key;
    }
    // Every text a window shows is really there, and every number reads as a number.
    const AppConfig config = ReadAppConfig(kLanguageFiles / GetParam());
    EXPECT_FALSE(config.Mode_Font.empty());
    EXPECT_GT(config.Mode_Font_Size, 0);
    EXPECT_EQ(config.FilterDiv, 9);
    EXPECT_EQ(config.FilterLDiv, 9);
    // HasKey would accept a key with an empty value; reading each key with an empty fallback makes
    // such a value fail as well.
    for (const AppConfigKey& key : AppConfigKeys()) {
        EXPECT_FALSE(ini.ReadString(key.section, key.key, "").empty()) << key.key;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest, ::testing::Values("JPN", "ENG"));

// Any change to JPN's values must be matched in the built-in defaults, and the reverse.
TEST(LanguageFileTest, TheJapaneseFileHoldsExactlyTheBuiltInDefaults) {
    EXPECT_EQ(ReadAppConfig(kLanguageFiles / "JPN"), AppConfig{});
}

TEST(LanguageFileTest, TheBuildShipsBothLanguagesUnderShare) {
    const std::filesystem::path shipped =
        std::filesystem::path(DESKMATE_BINARY_DIR) / "share" / "deskmate" / "lang";
    for (const char* language : {"JPN", "ENG"}) {
        EXPECT_EQ(ReadBytes(shipped / language / kAppIniName),
                  ReadBytes(kLanguageFiles / language / kAppIniName))
            << language;
    }
}

// The texts file chosen from what exists: beside the program, the shipped languages, nothing.
TEST(TextsFileChoice, BesideTheProgramWinsThenTheLocalesLanguageThenTheBuiltInTexts) {
    // Both language folders get a minimal file, so in the first loop only the locale decides the
    // result; then a file beside the program takes precedence, and with neither an empty path is
    // returned.
    const TempDir dir;
    const std::filesystem::path program = dir.Path() / "bin";
    const std::filesystem::path languages = dir.Path() / "lang";
    for (const char* language : {"JPN", "ENG"}) {
        std::filesystem::create_directories(languages / language);
        WriteBytes(languages / language / kAppIniName, "[General]\n");
    }
    std::filesystem::create_directories(program);
    struct Case {
        const char* locale;
        const char* language;
    };
    // Both "ja" forms select JPN; each other locale shown, including "C", the empty one and a
    // German one, selects ENG.
    for (const Case& c : {Case{"ja_JP.UTF-8", "JPN"}, Case{"ja", "JPN"}, Case{"en_GB.UTF-8", "ENG"},
                          Case{"C", "ENG"}, Case{"", "ENG"}, Case{"de_DE", "ENG"}}) {
        EXPECT_EQ(ChooseTextsFile(program, languages, c.locale),
                  languages / c.language / kAppIniName)
            << c.locale;
    }
    WriteBytes(program / kAppIniName, "[General]\n");
    EXPECT_EQ(ChooseTextsFile(program, languages, "ja_JP.UTF-8"), program / kAppIniName);
    std::filesystem::remove(program / kAppIniName);
    std::filesystem::remove_all(languages);
    EXPECT_TRUE(ChooseTextsFile(program, languages, "ja_JP.UTF-8").empty());
}

}  // namespace
}  // namespace deskmate::settings
