// The security page against the in-process board simulator: the block the board receives for
// Set, its echo checked, the password file for Save and what the user's store keeps.
#include <stdlib.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "BoardAppFixture.h"
#include "FileBytes.h"
#include "OffscreenScreens.h"
#include "settings/LockCipher.h"
#include "settings/LockRecord.h"
#include "settings/PasswordStore.h"
#include "settings/SecurityPage.h"

using namespace guifixture;
using deskmate::settings::LockBlock;
using deskmate::settings::LockCipher;
using deskmate::settings::LockDestination;
using deskmate::settings::LockLayout;
using deskmate::settings::LockPermissions;
using deskmate::settings::SecurityPage;
using deskmate::sim::Fault;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// The call runs during static initialisation, so it completes before any test in this file builds
// a window.
const bool kScreenSet = UseOffscreenScreens();

// Each test opens one product on the simulated board. The page's store and its single volume both
// sit in a fresh temporary directory, so nothing outside it is read or written.
class Security : public WithBoard {
  protected:
    void Open(const char* product) {
        StartWithBoard(product);
        // With the panel poll stopped, the host traffic the tests inspect comes from the page's
        // own actions.
        Main().Session().StopPanelPoll();
        ASSERT_TRUE(m_dir.isValid());
        Page().SetStorePath(m_dir.filePath(QStringLiteral("store/security.ini")));
        // The lambda captures this and reads volume on each call, so removing the folder later
        // still leaves it listed, as the file-create test relies on.
        volume = (fs::path(m_dir.path().toStdString()) / "stick");
        fs::create_directories(volume);
        Page().SetVolumeSource([this] {
            return QList<deskmate::settings::LockVolume>{
                {QStringLiteral("STICK"), QString::fromStdString(volume.string())}};
        });
        Settings().show();
        Settings().SetActivePage(Settings().TabSecurity);
        platform::PumpEvents();
        // This drops messages shown during startup, so Texts() holds only what the test's own
        // clicks raise.
        dialogs.Clear();
    }
    SecurityPage& Page() { return *Settings().securityPage; }

    // Builds the block independently of the page: the plain lock record is encrypted with the
    // default key. Tests compare both the bytes the board received and the stored block against
    // it.
    static LockBlock Expected(const char* password, LockPermissions permissions, bool reprintRow,
                              LockDestination destination) {
        const auto cipher = LockCipher::WithKey(deskmate::settings::kDefaultLockKey);
        return cipher->Encrypt(
            deskmate::settings::BuildLockRecord(password, permissions, reprintRow, destination));
    }
    // Counts host packets with code 29, the security packet. Zero means the page sent nothing to
    // the board.
    int SecurityPackets() const {
        int count = 0;
        for (int code : HostCodes()) count += code == 29;
        return count;
    }
    // Returns an empty optional when the store holds no record for that layout.
    std::optional<deskmate::settings::PasswordStore::Stored> Stored(LockLayout layout) {
        return Page().Store().Read(layout);
    }

    // The folder named "stick" inside the temporary directory, offered to the page as its only
    // volume.
    fs::path volume;
    // The expected messages come from the application config, so the tests follow whatever texts
    // it supplies.
    const QString msgVerifyErr = QString::fromStdString(settings::Config().MsgVerifyErr);
    const QString msgSave = QString::fromStdString(settings::Config().MsgPasswordSaveText);
    const QString msgOperate = QString::fromStdString(settings::Config().MsgOperateText);

  private:
    // The directory is removed with the fixture, so every test starts with no store file and an
    // empty stick.
    QTemporaryDir m_dir;
};

TEST_F(Security, SetSendsTheBlockAndKeepsItWhenTheUserSaysYes) {
    Open("T-30T");
    Page().MaskEditPassword->setText(QStringLiteral("Ab12cZ"));
    dialogs.QueueAnswer(platform::Answer::Yes);
    QTest::mouseClick(Page().BtSecuritySet, Qt::LeftButton);

    // {} is the default permission set. The reprint row is on for T-30T, and the destination is
    // the board.
    const LockBlock expected = Expected("Ab12cZ", {}, true, LockDestination::Board);
    // The packet as the board takes it: N = 41, code 29, the 40-byte block.
    EXPECT_EQ(board->SecurityBlock(), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(SecurityPackets(), 1);
    // The save question comes first, then the operate message after Yes.
    EXPECT_EQ(Texts(), (std::vector<QString>{msgSave, msgOperate}));
    const auto stored = Stored(LockLayout::T30);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->keep);
    EXPECT_EQ(stored->block, expected);
    EXPECT_EQ(Page().MaskEditPassword->text(), QStringLiteral("Ab12cZ"));
}

// Answering No still writes a record, with keep set to false and the block the board received, and
// then clears the password field.
TEST_F(Security, DecliningStillStoresFalseAndTheBlockAndEmptiesTheField) {
    Open("R-30T");
    Page().MaskEditPassword->setText(QStringLiteral("Zz9900"));
    // Clicking USB disable unchecks USB enable, so the two act as one choice. The changed choice
    // shows up as the non-default permission set in the expected block.
    QTest::mouseClick(Page().CheckBoxUSBDisable, Qt::LeftButton);
    EXPECT_FALSE(Page().CheckBoxUSBEnable->isChecked());
    dialogs.QueueAnswer(platform::Answer::No);
    QTest::mouseClick(Page().BtSecuritySet, Qt::LeftButton);

    const auto stored = Stored(LockLayout::R30);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->keep);
    EXPECT_EQ(stored->block, Expected("Zz9900", {false, true, true}, true, LockDestination::Board));
    EXPECT_TRUE(Page().MaskEditPassword->text().isEmpty());
}

// Each fault is injected once on code 29. Whether the echo comes back altered, is refused or never
// arrives, the page shows only the verify error. A record is still stored, with keep false.
TEST_F(Security, AnEchoAlteredRefusedOrMissingFailsTheVerification) {
    Open("R-30T");
    for (Fault fault : {Fault::AlterLastByte, Fault::Refuse, Fault::Stall}) {
        SCOPED_TRACE(sim::FaultName(fault));
        // The store is not cleared between faults, so each pass checks the record left by its own
        // Set.
        dialogs.Clear();
        board->InjectFault(fault, 1, 29);
        Page().MaskEditPassword->setText(QStringLiteral("Ab12cZ"));
        QTest::mouseClick(Page().BtSecuritySet, Qt::LeftButton);
        EXPECT_EQ(Texts(), std::vector<QString>{msgVerifyErr});
        const auto stored = Stored(LockLayout::R30);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->keep);
    }
}

// A five-character password gives the count error, and one with a hyphen gives the character
// error. Set and Save each show the message and empty the field. Neither sends a packet, writes
// the file or stores a record.
TEST_F(Security, AWrongPasswordIsRefusedBeforeAnythingIsSent) {
    Open("R-30T");
    const QString numErr = QString::fromStdString(settings::Config().MsgPasswordNumErrText);
    const QString charErr = QString::fromStdString(settings::Config().MsgPasswordCharErrText);
    for (const auto& [password, message] :
         {std::pair{"Ab12c", numErr}, std::pair{"Ab12c-", charErr}}) {
        dialogs.Clear();
        Page().MaskEditPassword->setText(QString::fromLatin1(password));
        QTest::mouseClick(Page().BtSecuritySet, Qt::LeftButton);
        EXPECT_TRUE(Page().MaskEditPassword->text().isEmpty());
        // The field is filled again because the failed Set emptied it.
        Page().MaskEditPassword->setText(QString::fromLatin1(password));
        QTest::mouseClick(Page().BtSecuritySave, Qt::LeftButton);
        EXPECT_EQ(Texts(), (std::vector<QString>{message, message})) << password;
        EXPECT_TRUE(Page().MaskEditPassword->text().isEmpty());
    }
    EXPECT_EQ(SecurityPackets(), 0);
    EXPECT_FALSE(fs::exists(volume / "board.paw"));
    EXPECT_FALSE(Stored(LockLayout::R30));
}

// On the V-8 the reprint box is hidden. Even when it is checked in code, the block is built with
// the reprint bit off.
TEST_F(Security, TheV8NeverSetsTheReprintBit) {
    Open("V-8");
    EXPECT_FALSE(Page().CheckBoxReprintEnable->isVisibleTo(&Page()));
    Page().CheckBoxReprintEnable->setChecked(true);
    Page().MaskEditPassword->setText(QStringLiteral("Ab12cZ"));
    QTest::mouseClick(Page().BtSecuritySet, Qt::LeftButton);
    const LockBlock expected = Expected("Ab12cZ", {}, false, LockDestination::Board);
    EXPECT_EQ(board->SecurityBlock(), Bytes(expected.begin(), expected.end()));
    // The two blocks differ, so the equality above really shows the bit was left off rather than
    // matching either way.
    EXPECT_NE(expected, Expected("Ab12cZ", {}, true, LockDestination::Board));
}

TEST_F(Security, SaveWritesTheFileAskingBeforeItReplacesOne) {
    Open("T-30T");
    const fs::path file = volume / "board.paw";
    // The File destination gives a different block from the one sent to the board, and Save writes
    // exactly these bytes.
    const LockBlock expected = Expected("Ab12cZ", {}, true, LockDestination::File);

    Page().MaskEditPassword->setText(QStringLiteral("Ab12cZ"));
    dialogs.QueueAnswer(platform::Answer::Yes);
    QTest::mouseClick(Page().BtSecuritySave, Qt::LeftButton);
    EXPECT_EQ(deskmate::testing::ReadByteVector(file), Bytes(expected.begin(), expected.end()));
    // Saving to a file shows only the save question, with no operate message, and nothing goes to
    // the board.
    EXPECT_EQ(Texts(), std::vector<QString>{msgSave});
    EXPECT_EQ(SecurityPackets(), 0);

    // An existing file and Cancel: nothing written, nothing stored.
    deskmate::testing::WriteBytes(file, std::string_view("older"));
    // With the store file gone, any record found afterwards can only come from this attempt.
    fs::remove(Page().Store().Path());
    dialogs.Clear();
    dialogs.QueueAnswer(platform::Answer::Cancel);
    QTest::mouseClick(Page().BtSecuritySave, Qt::LeftButton);
    EXPECT_EQ(deskmate::testing::ReadBytes(file), "older");
    // Only the replace question appears, because Cancel ends the save before the keep question.
    EXPECT_EQ(dialogs.Record().size(), 1u);
    EXPECT_FALSE(Stored(LockLayout::T30));

    // OK replaces it, read-only or not.
    fs::permissions(file, fs::perms::owner_read);
    dialogs.QueueAnswer(platform::Answer::Ok);
    dialogs.QueueAnswer(platform::Answer::No);
    QTest::mouseClick(Page().BtSecuritySave, Qt::LeftButton);
    EXPECT_EQ(deskmate::testing::ReadByteVector(file), Bytes(expected.begin(), expected.end()));
    ASSERT_TRUE(Stored(LockLayout::T30));
    EXPECT_FALSE(Stored(LockLayout::T30)->keep);
}

// The volume is still listed but its folder no longer exists. The page reports the fixed text
// "File create fail." and stores nothing.
TEST_F(Security, AVolumeThatTakesNoFileGivesFileCreateFail) {
    Open("R-30T");
    fs::remove_all(volume);  // pulled after it was listed
    Page().MaskEditPassword->setText(QStringLiteral("Ab12cZ"));
    QTest::mouseClick(Page().BtSecuritySave, Qt::LeftButton);
    EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("File create fail.")});
    EXPECT_FALSE(Stored(LockLayout::R30));
}

}  // namespace
