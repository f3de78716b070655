// The designer in the whole application: opened empty and with a file by the settings window's
// New and Edit, and a document designed in it sent to the board simulator as the first 294912
// bytes of its file.

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "BoardAppFixture.h"
#include "FileBytes.h"
#include "OffscreenScreens.h"
#include "TempDir.h"
#include "hfwindow/TFormHF.h"
#include "protocol/Codes.h"
#include "settings/HeaderFooterPage.h"
#include "settings/TFormSettings.h"

using namespace guifixture;

namespace {

// Runs UseOffscreenScreens at static initialisation, before any test body; the bool only holds its
// result.
const bool kScreenSet = UseOffscreenScreens();

// Page and Designer reach the settings window's header/footer page and the application's designer
// window; files holds the saved document.
class DesignerWithBoard : public WithBoard {
  protected:
    settings::HeaderFooterPage& Page() { return *Settings().headerFooterPage; }
    hfwindow::TFormHF& Designer() { return Windows().Designer(); }
    deskmate::testing::TempDir files;
};

TEST_F(DesignerWithBoard, NewAndEditOpenTheDesignerAndItsFileReachesTheBoard) {
    StartWithBoard("R-30T");
    // The buttons are checked only after the simulator's record reports ready.
    ASSERT_TRUE(Eventually([&] { return Rec().ready != 0; }));
    ASSERT_TRUE(Page().btNewHF->isEnabled());
    ASSERT_TRUE(Page().btEditHF->isEnabled());
    EXPECT_TRUE(Page().btNewHF->toolTip().isEmpty());

    Page().btNewHF->click();
    ASSERT_TRUE(Designer().isVisible());
    EXPECT_EQ(Designer().Document().Count(), 0u);
    // Background colour, line and date give the three items counted below.
    dialogs.QueueColor(0xFFF0C0);
    Designer().ToolBtnColor->click();
    Designer().Line3->trigger();
    Designer().ToolBtnLine->click();
    Designer().ToolBtnDate->click();
    const std::string path = files.File("board.hfd");
    dialogs.QueueFileName(QString::fromStdString(path));
    Designer().ToolBtnSave->click();
    ASSERT_TRUE(std::filesystem::exists(path));
    // New while the designer is up changes nothing.
    Page().btNewHF->click();
    EXPECT_EQ(Designer().Document().Count(), 3u);
    Designer().close();
    ASSERT_FALSE(Designer().isVisible());

    // Edit opens the file named by the queued file dialog answer.
    dialogs.QueueFileName(QString::fromStdString(path));
    Page().btEditHF->click();
    ASSERT_TRUE(Designer().isVisible());
    ASSERT_EQ(Designer().Document().Count(), 3u);
    EXPECT_EQ(Designer().Document().Path(), path);
    Designer().close();

    dialogs.QueueFileName(QString::fromStdString(path));
    // The transfer button is checked after the file is opened through the queued name.
    Page().btOpenHFDClick();
    ASSERT_TRUE(Page().btTransHFD->isEnabled());
    Page().btTransHFDClick();
    const auto whole = deskmate::testing::ReadByteVector(path);
    // The file must be longer than one block, so the board's copy is shown to be only the leading
    // kHeaderFooterBlockSize bytes.
    ASSERT_GT(whole.size(), deskmate::protocol::kHeaderFooterBlockSize);
    EXPECT_EQ(board->HeaderFooterBlock(),
              std::vector<std::uint8_t>(
                  whole.begin(), whole.begin() + deskmate::protocol::kHeaderFooterBlockSize));
    // After the transfer the last message shown is the configured MsgOperateText.
    EXPECT_EQ(Texts().back(), QString::fromStdString(settings::Config().MsgOperateText));
}

}  // namespace
