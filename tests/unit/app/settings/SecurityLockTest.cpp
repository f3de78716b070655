// The security page's logic: the password rule, the lock record, its encrypted block, the password
// file and the user's store.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FileBytes.h"
#include "TempDir.h"
#include "settings/LockCipher.h"
#include "settings/LockRecord.h"
#include "settings/PasswordFile.h"
#include "settings/PasswordStore.h"

namespace deskmate::settings {
namespace {

namespace fs = std::filesystem;

TEST(LockRecordTest, PasswordRuleRefusesLengthFirstThenCharacters) {
    const struct {
        const char* password;
        PasswordCheck check;
    } cases[] = {
        {"Ab12cZ", PasswordCheck::Ok},
        {"Ab12c", PasswordCheck::WrongLength},
        {"Ab12cZ9", PasswordCheck::WrongLength},
        {"", PasswordCheck::WrongLength},
        {"Ab12c-", PasswordCheck::BadCharacter},
        {"Ab 2cZ", PasswordCheck::BadCharacter},
        {"Ab12c\xC3", PasswordCheck::BadCharacter},  // a non-ASCII letter's first byte
        // The text box hands over UTF-8: six characters are six, whatever their bytes.
        {"Ab12c\xC3\xA9", PasswordCheck::BadCharacter},  // "Ab12cé"
        {"Ab12\xC3\xA9", PasswordCheck::WrongLength},    // "Ab12é", five
        {"\xE3\x81\x82"
         "b12cZ",
         PasswordCheck::BadCharacter},  // a kana first
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckPassword(c.password), c.check) << c.password;
    }
}

TEST(LockRecordTest, RecordForSetAndForSave) {
    const LockPermissions all{true, true, true};
    const LockRecord set = BuildLockRecord("Ab12cZ", all, true, LockDestination::Board);
    EXPECT_EQ(set, (LockRecord{0x50, 0x31, 'A', 'b', '1', '2', 'c', 'Z', 0x07, 0x00}));
    const LockRecord save = BuildLockRecord("Ab12cZ", all, true, LockDestination::File);
    EXPECT_EQ(save[9], 0xFF);

    const LockRecord onlyPc =
        BuildLockRecord("Ab12cZ", {false, true, false}, true, LockDestination::Board);
    EXPECT_EQ(onlyPc[8], 0x02);
}

TEST(LockRecordTest, V8LayoutNeverSetsTheReprintBit) {
    for (bool reprint : {false, true}) {
        const LockRecord record =
            BuildLockRecord("Ab12cZ", {true, false, reprint}, false, LockDestination::Board);
        EXPECT_EQ(record[8], 0x01) << reprint;
    }
}

// Fixed bytes computed once with OpenSSL's libcrypto (BF_set_key, BF_encrypt on the two
// sign-extended words, from Python through ctypes), an implementation apart from ours and from
// Nettle; the same call gives 4EF997456198DD78 for the all-zero key and block (Schneier's vector).
TEST(LockCipherTest, BlockOfAKnownRecordMatchesAnIndependentBlowfish) {
    const auto cipher = LockCipher::WithKey(kDefaultLockKey);
    ASSERT_TRUE(cipher);
    const LockBlock forSet{0x87, 0x4A, 0x8A, 0x7C, 0xA4, 0x91, 0x8A, 0x82, 0x47, 0x68,
                           0x01, 0xC2, 0x2F, 0x4F, 0xD8, 0x24, 0x95, 0x3D, 0x15, 0x33,
                           0x1D, 0xA6, 0x45, 0x33, 0xFB, 0xE8, 0xD2, 0x65, 0x9B, 0x21,
                           0x6A, 0x87, 0xCC, 0x27, 0x64, 0x45, 0x10, 0x0E, 0x1D, 0x36};
    const LockPermissions all{true, true, true};
    EXPECT_EQ(cipher->Encrypt(BuildLockRecord("Ab12cZ", all, true, LockDestination::Board)),
              forSet);
    // The file's 0xFF is widened to 0xFFFFFFFF before it is encrypted: only the last block moves.
    const LockBlock forSave =
        cipher->Encrypt(BuildLockRecord("Ab12cZ", all, true, LockDestination::File));
    EXPECT_TRUE(std::equal(forSet.begin(), forSet.begin() + 32, forSave.begin()));
    const std::array<std::uint8_t, 8> lastForSave{0xB0, 0xDF, 0x85, 0x31, 0x5E, 0xB0, 0x7A, 0x90};
    EXPECT_TRUE(std::equal(lastForSave.begin(), lastForSave.end(), forSave.begin() + 32));
}

TEST(LockCipherTest, KeyOutsideBlowfishLengthsIsRefused) {
    EXPECT_FALSE(LockCipher::WithKey("short"));
    EXPECT_FALSE(LockCipher::WithKey(std::string(57, 'k')));
    EXPECT_TRUE(LockCipher::WithKey(std::string(56, 'k')));
}

TEST(PasswordFileTest, WritesTheBlockAloneAndReplacesAReadOnlyFile) {
    testing::TempDir dir;
    const fs::path path = PasswordFilePath(dir.Path());
    EXPECT_EQ(path.filename(), "board.paw");
    {
        std::ofstream old(path);
        old << "an older, longer password file";
    }
    fs::permissions(path, fs::perms::owner_read);
    ASSERT_TRUE(RemovePasswordFile(path));
    LockBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(WritePasswordFile(path, block), PasswordFileWrite::Written);
    EXPECT_EQ(testing::ReadByteVector(path), std::vector<std::uint8_t>(block.begin(), block.end()));
}

TEST(PasswordFileTest, VolumeThatTakesNoFileFailsToCreate) {
    testing::TempDir dir;
    testing::WriteBytes(dir.Path() / "not-a-folder", std::string_view("x"));
    // A stick pulled after it was listed, and a root that is no folder (as a read-only volume,
    // neither takes a new file; these hold for root too).
    for (const fs::path& root : {dir.Path() / "pulled", dir.Path() / "not-a-folder"}) {
        EXPECT_EQ(WritePasswordFile(PasswordFilePath(root), LockBlock{}),
                  PasswordFileWrite::CreateFailed)
            << root;
    }
}

TEST(PasswordStoreTest, StoresChoiceAndBlockPerLayoutOwnerOnly) {
    testing::TempDir dir;
    const PasswordStore store(dir.Path() / "config" / "store.ini");
    EXPECT_EQ(store.CipherKey(), kDefaultLockKey);
    LockBlock block{};
    block[0] = 0xAB;
    block[39] = 0x01;
    ASSERT_EQ(store.StorePasswordRecord(LockLayout::T30, false, block), "");
    ASSERT_EQ(store.StorePasswordRecord(LockLayout::V8, true, LockBlock{}), "");

    const auto t30 = store.Read(LockLayout::T30);
    ASSERT_TRUE(t30);
    EXPECT_FALSE(t30->keep);
    EXPECT_EQ(t30->block, block);
    ASSERT_TRUE(store.Read(LockLayout::V8));
    EXPECT_TRUE(store.Read(LockLayout::V8)->keep);
    EXPECT_FALSE(store.Read(LockLayout::R30));

    struct stat info {};
    ASSERT_EQ(::stat(store.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::vector<std::uint8_t> bytes = testing::ReadByteVector(store.Path());
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("[Software\\Qsfpw4]"), std::string::npos);
    EXPECT_NE(text.find("AB0000"), std::string::npos);
}

TEST(PasswordStoreTest, ExistingStoreIsNarrowedToItsOwnerAndKeyIsASetting) {
    testing::TempDir dir;
    const fs::path path = dir.Path() / "store.ini";
    {
        std::ofstream file(path);
        file << "[Security]\nLockKey=AnotherKey123\n";
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const PasswordStore store(path);
    EXPECT_EQ(store.CipherKey(), "AnotherKey123");
    ASSERT_EQ(store.StorePasswordRecord(LockLayout::R30, true, LockBlock{}), "");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(store.CipherKey(), "AnotherKey123");
}

}  // namespace
}  // namespace deskmate::settings
