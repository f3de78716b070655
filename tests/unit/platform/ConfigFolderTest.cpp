/*
 * Checks where the configuration folder lies under a given home and how the earlier folders
 * "VANTOR DESKMATE" and "deskmate" are merged into it. A file with no counterpart in the current
 * folder moves over with its relative path. A file that already exists there is kept, and the
 * earlier copy stays where it was. Folders left empty by the move are removed. An empty home
 * yields an empty path.
 */
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/ConfigFolder.h"

namespace deskmate::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;

// Creates every missing parent folder first, so a nested path such as twain_32/V8/Loc/JPN can be
// written in one call.
void WriteBytes(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    testing::WriteBytes(path, text);
}

// Each test gets its own temporary folder as the home, so the tests never see each other's files.
class ConfigFolderTest : public ::testing::Test {
  protected:
    fs::path Home() const { return m_home.Path(); }
    fs::path Earlier(const char* name) const { return Home() / name; }
    fs::path Current() const { return Home() / "vantor-deskmate"; }

  private:
    testing::TempDir m_home;
};

TEST_F(ConfigFolderTest, EarlierFoldersMoveInWithTheirNames) {
    WriteBytes(Earlier("VANTOR DESKMATE") / "image-window.ini", "[ImageWindow]\nFormat=PNG\n");
    WriteBytes(Earlier("deskmate") / "twain_32" / "R30" / "R30Tw.ini", "r30");
    WriteBytes(Earlier("deskmate") / "twain_32" / "V8" / "Loc" / "JPN" / "V8Tw.ini", "v8 jpn");

    // ConfigFolder does more than compute a path: the reads below show that this one call has
    // already moved the earlier files.
    EXPECT_EQ(ConfigFolder(Home()), Current());

    EXPECT_EQ(ReadBytes(Current() / "image-window.ini"), "[ImageWindow]\nFormat=PNG\n");
    EXPECT_EQ(ReadBytes(Current() / "twain_32" / "R30" / "R30Tw.ini"), "r30");
    EXPECT_EQ(ReadBytes(Current() / "twain_32" / "V8" / "Loc" / "JPN" / "V8Tw.ini"), "v8 jpn");
    // Once every file has moved, the earlier folders themselves are gone.
    EXPECT_FALSE(fs::exists(Earlier("VANTOR DESKMATE")));
    EXPECT_FALSE(fs::exists(Earlier("deskmate")));
}

TEST_F(ConfigFolderTest, AFileAlreadyThereIsKeptAndTheEarlierCopyStays) {
    WriteBytes(Current() / "security.ini", "kept store");
    WriteBytes(Current() / "twain_32" / "R30" / "R30Tw.ini", "current texts");
    WriteBytes(Earlier("deskmate") / "twain_32" / "R30" / "R30Tw.ini", "earlier texts");
    WriteBytes(Earlier("deskmate") / "twain_32" / "R30" / "Loc" / "ENG" / "R30Tw.ini", "english");
    WriteBytes(Earlier("VANTOR DESKMATE") / "image-window.ini", "memory");

    // The merge can also be called alone; the current folder already holds security.ini and one of
    // the twain files.
    MoveEarlierConfigFolders(Home());

    EXPECT_EQ(ReadBytes(Current() / "security.ini"), "kept store");
    EXPECT_EQ(ReadBytes(Current() / "twain_32" / "R30" / "R30Tw.ini"), "current texts");
    // What had no counterpart joined the folders already there.
    EXPECT_EQ(ReadBytes(Current() / "twain_32" / "R30" / "Loc" / "ENG" / "R30Tw.ini"), "english");
    EXPECT_EQ(ReadBytes(Current() / "image-window.ini"), "memory");
    EXPECT_FALSE(fs::exists(Earlier("VANTOR DESKMATE")));
    // Nothing is lost: the copy that was not moved is where it was, and nothing else is left.
    EXPECT_EQ(ReadBytes(Earlier("deskmate") / "twain_32" / "R30" / "R30Tw.ini"), "earlier texts");
    // The Loc subtree was emptied by its move and removed, while R30 stays because it still holds
    // the copy that was kept.
    EXPECT_FALSE(fs::exists(Earlier("deskmate") / "twain_32" / "R30" / "Loc"));
}

TEST_F(ConfigFolderTest, NothingToMoveChangesNothing) {
    EXPECT_EQ(ConfigFolder(Home()), Current());
    // With nothing to move, asking for the folder does not create it.
    EXPECT_FALSE(fs::exists(Current())) << "the folder is made by the first writer";

    WriteBytes(Current() / "image-window.ini", "memory");
    WriteBytes(Home() / "other-program" / "settings.ini", "not ours");
    // Only the two earlier names are touched; an unrelated folder in the home is left alone.
    MoveEarlierConfigFolders(Home());
    EXPECT_EQ(ReadBytes(Current() / "image-window.ini"), "memory");
    EXPECT_EQ(ReadBytes(Home() / "other-program" / "settings.ini"), "not ours");

    EXPECT_TRUE(ConfigFolder({}).empty());
}

}  // namespace
}  // namespace deskmate::platform
