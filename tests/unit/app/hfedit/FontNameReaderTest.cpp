// The font `name` reader on the fonts the application ships and on made-up and damaged files.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "GuiApp.h"
#include "TempDir.h"
#include "hfedit/Charsets.h"
#include "hfedit/FontNameReader.h"
#include "hfedit/ShippedFonts.h"

namespace deskmate::hfedit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Folder beside the built binaries that ShippedFont reads real font files from, and that
// ShippedFonts scans in the last test.
const std::filesystem::path kFontFolder =
    std::filesystem::path(DESKMATE_BINARY_DIR) / "bin" / "Font";

Bytes ShippedFont(const char* name) {
    return deskmate::testing::ReadByteVector((kFontFolder / name).string());
}

// Writes big-endian over bytes that must already exist, so `at + 1` has to lie inside `b`; Put32
// writes the high half first, e.g. 0x00010000 becomes 00 01 00 00.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, static_cast<std::uint16_t>(v >> 16));
    Put16(b, at + 2, static_cast<std::uint16_t>(v));
}

// The defaults are the platform, encoding, language and name id that the reader takes as a full
// name; tests change single fields to get records it must skip.
struct NameRecord {
    std::uint16_t platform = 3;
    std::uint16_t encoding = 1;
    std::uint16_t language = kLanguageUsEnglish;
    std::uint16_t nameId = 4;
    std::u16string text;
};

// A font of one table, `name`, holding `records`.
Bytes MakeFont(const std::vector<NameRecord>& records) {
    // A 12-byte header and one 16-byte table record put the name table at offset 28; for two
    // records `strings` is 6 + 24 = 30, so `b` holds 58 bytes before any text is appended.
    const std::size_t table = 12 + 16;
    const std::size_t strings = 6 + 12 * records.size();
    Bytes b(table + strings, 0);
    Put32(b, 0, 0x00010000);
    Put16(b, 4, 1);
    Put32(b, 12, 0x6E616D65);
    Put32(b, 20, static_cast<std::uint32_t>(table));
    // The record count and the string storage offset, counted from the start of the table, follow
    // its first field, which stays zero.
    Put16(b, table + 2, static_cast<std::uint16_t>(records.size()));
    Put16(b, table + 4, static_cast<std::uint16_t>(strings));
    // Running byte offset of each string within the storage; every UTF-16 unit takes two bytes,
    // high byte first.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const NameRecord& r = records[i];
        const std::size_t at = table + 6 + 12 * i;
        Put16(b, at, r.platform);
        Put16(b, at + 2, r.encoding);
        Put16(b, at + 4, r.language);
        Put16(b, at + 6, r.nameId);
        Put16(b, at + 8, static_cast<std::uint16_t>(r.text.size() * 2));
        Put16(b, at + 10, static_cast<std::uint16_t>(offset));
        for (char16_t c : r.text) {
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c));
        }
        offset += r.text.size() * 2;
    }
    return b;
}

// A collection of `members`, laid one after the other.
Bytes MakeCollection(const std::vector<Bytes>& members) {
    // Header of 12 bytes plus one 4-byte offset per member; each member is appended at the current
    // end of `b`.
    Bytes b(12 + 4 * members.size(), 0);
    Put32(b, 0, 0x74746366);
    Put32(b, 4, 0x00010000);
    Put32(b, 8, static_cast<std::uint32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        // With two members of 64 bytes each, the header is 20 bytes, so the bases are 20 and 84.
        const std::size_t base = b.size();
        Put32(b, 12 + 4 * i, static_cast<std::uint32_t>(base));
        Bytes member = members[i];
        // Table offsets inside a collection count from the start of the file.
        Put32(member, 20, static_cast<std::uint32_t>(base + 28));
        b.insert(b.end(), member.begin(), member.end());
    }
    return b;
}

// The same file gives a different full name under each language preference, and a collection
// reports both flags and one name per member, in member order.
TEST(FontNameReader, ShippedFontsGiveTheirFullNamesInThePreferredLanguage) {
    const Bytes ipa = ShippedFont("ipaexg.ttf");
    EXPECT_EQ(ReadFontFaces(ipa, kLanguageJapanese).names,
              std::vector<std::string>{"IPAexゴシック"});
    EXPECT_EQ(ReadFontFaces(ipa, kLanguageUsEnglish).names,
              std::vector<std::string>{"IPAexGothic"});
    // Only a US English name: listed under either preference.
    EXPECT_EQ(ReadFontFaces(ShippedFont("DejaVuSans.ttf"), kLanguageJapanese).names,
              std::vector<std::string>{"DejaVu Sans"});
    const FontFaces collection = ReadFontFaces(ShippedFont("wqy-microhei.ttc"), kLanguageJapanese);
    EXPECT_TRUE(collection.usable);
    EXPECT_TRUE(collection.collection);
    EXPECT_EQ(collection.names,
              (std::vector<std::string>{"WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono"}));
}

// US English takes the earliest match, First, not Second; Japanese skips the family-name and
// other-platform records to reach Nihon. With no Japanese record the last acceptable one, B, wins,
// and a record only in another language gives an empty name.
TEST(FontNameReader, TakesTheFirstPreferredRecordElseTheLastOneTaken) {
    const Bytes font = MakeFont({
        {3, 1, kLanguageUsEnglish, 4, u"First"},
        {3, 1, 2052, 4, u"Chinese"},              // another language: not taken
        {3, 1, kLanguageJapanese, 1, u"Family"},  // not the full name
        {1, 0, kLanguageJapanese, 4, u"Mac"},     // another platform
        {3, 1, kLanguageJapanese, 4, u"Nihon"},
        {3, 1, kLanguageUsEnglish, 4, u"Second"},
    });
    EXPECT_EQ(ReadFaceName(font, 0, kLanguageUsEnglish), "First");
    EXPECT_EQ(ReadFaceName(font, 0, kLanguageJapanese), "Nihon");
    EXPECT_EQ(ReadFaceName(MakeFont({{3, 1, kLanguageUsEnglish, 4, u"A"},
                                     {3, 1, kLanguageUsEnglish, 4, u"B"}}),
                           0, kLanguageJapanese),
              "B");
    EXPECT_EQ(ReadFaceName(MakeFont({{3, 1, 2052, 4, u"X"}}), 0, kLanguageUsEnglish), "");
}

// Every variant below must come back unusable with no names, so nothing read before the damage is
// found may leak into the result.
TEST(FontNameReader, DamagedFilesAreSkippedWithoutReadingPastTheirEnd) {
    const Bytes good = MakeFont({{3, 1, kLanguageUsEnglish, 4, u"Good Face"}});
    ASSERT_TRUE(ReadFontFaces(good, kLanguageUsEnglish).usable);

    struct Damage {
        const char* what;
        Bytes bytes;
    };
    std::vector<Damage> damages;
    // In the 64-byte good file, these cuts end inside the version, the header, the table record,
    // the name header and the name record.
    for (std::size_t cut : {0u, 3u, 11u, 20u, 30u, 40u}) {
        damages.push_back({"truncated", Bytes(good.begin(), good.begin() + cut)});
    }
    Bytes version = good;
    Put32(version, 0, 0x4F54544F);  // "OTTO": not version 1.0
    damages.push_back({"other version", version});
    Bytes tablePast = good;
    Put32(tablePast, 20, 0xFFFFFFF0);
    damages.push_back({"name table past the end", tablePast});
    Bytes stringPast = good;
    // This is the string offset of the only name record, sending its text far past the end of the
    // file.
    Put16(stringPast, 28 + 6 + 10, 0xFFF0);
    damages.push_back({"string past the end", stringPast});
    Bytes manyTables = good;
    // With the one real tag changed, the reader keeps walking table records that would lie beyond
    // the bytes.
    Put16(manyTables, 4, 0xFFFF);
    Put32(manyTables, 12, 0x41414141);  // the name record is not found first
    damages.push_back({"table count beyond the file", manyTables});
    Bytes manyNames = good;
    // The name count at the start of the table plus 2 now claims far more records than follow.
    Put16(manyNames, 28 + 2, 0xFFFF);
    Put16(manyNames, 28 + 6 + 6, 1);  // the one real record is not a full name
    damages.push_back({"name count beyond the file", manyNames});
    Bytes hugeCollection = MakeCollection({good});
    Put32(hugeCollection, 8, 0xFFFFFFFF);
    damages.push_back({"collection count that overflows", hugeCollection});
    Bytes collectionVersion = MakeCollection({good});
    Put32(collectionVersion, 4, 0x00020000);
    damages.push_back({"collection of another version", collectionVersion});
    Bytes memberPast = MakeCollection({good, good});
    // The second member's slot in the offset array, after the 12-byte header and the first slot.
    Put32(memberPast, 16, 0xFFFFFFF0);
    damages.push_back({"member past the end", memberPast});
    // A single member without a usable name makes the whole collection unusable, while the check
    // below shows two named members give two names.
    damages.push_back({"collection with a nameless member",
                       MakeCollection({good, MakeFont({{3, 1, 2052, 4, u"X"}})})});

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const FontFaces faces = ReadFontFaces(damage.bytes, kLanguageUsEnglish);
        EXPECT_FALSE(faces.usable);
        EXPECT_TRUE(faces.names.empty());
    }
    // The same two members, both named, make a usable collection.
    EXPECT_EQ(ReadFontFaces(MakeCollection({good, good}), kLanguageUsEnglish).names.size(), 2u);
}

// The upper-case extension is accepted, the damaged .ttf and the .otf are not listed, and results
// come sorted by file name, so a.ttc precedes b.TTF. A missing folder yields an empty list rather
// than an error.
TEST(FontFolder, ListsUsableTrueTypeFilesByNameAndSkipsTheRest) {
    deskmate::testing::TempDir dir;
    deskmate::testing::WriteBytes(dir.File("b.TTF"), MakeFont({{3, 1, 1033, 4, u"Bee"}}));
    deskmate::testing::WriteBytes(
        dir.File("a.ttc"),
        MakeCollection({MakeFont({{3, 1, 1033, 4, u"A1"}}), MakeFont({{3, 1, 1033, 4, u"A2"}})}));
    deskmate::testing::WriteBytes(dir.File("c.ttf"), Bytes{0x00, 0x01});  // damaged
    deskmate::testing::WriteBytes(dir.File("d.otf"), MakeFont({{3, 1, 1033, 4, u"Dee"}}));
    const auto files = ScanFontFolder(dir.Path(), kLanguageUsEnglish);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName, "a.ttc");
    EXPECT_EQ(files[0].faces, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(files[1].fileName, "b.TTF");
    EXPECT_TRUE(ScanFontFolder(dir / "missing", kLanguageUsEnglish).empty());
}

// The face name read with a Japanese preference must map through FamilyOf to a family the font
// database knows, and that family must offer charset 128.
TEST(FontFolder, FacesListedInJapaneseAreFoundInTheFontDatabase) {
    test::GuiApp();
    const ShippedFonts fonts(kFontFolder, kLanguageJapanese);
    ASSERT_TRUE(fonts.Faces().contains(QStringLiteral("IPAexゴシック")));
    const QString family = fonts.FamilyOf(QStringLiteral("IPAexゴシック"));
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
    const auto charsets = CharsetsOfFamily(family);
    EXPECT_NE(std::find(charsets.begin(), charsets.end(), 128), charsets.end());
    // The shipped fonts come from Debian packages this machine has installed: listed, but
    // not registered a second time.
    EXPECT_TRUE(fonts.Registered().isEmpty());
    EXPECT_EQ(fonts.Faces().size(), 4);
}

}  // namespace
}  // namespace deskmate::hfedit
