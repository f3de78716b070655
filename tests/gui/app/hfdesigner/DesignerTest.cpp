// The designer window and its text dialog, driven through their own controls with scripted
// dialogs: every kind of item, saving and reopening, undo and redo, moving and resizing, the
// order menu, double-click editing and the close query.

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "FileBytes.h"
#include "GuiFixture.h"
#include "OffscreenScreens.h"
#include "TempDir.h"
#include "hfdesigner/Conversions.h"
#include "hfdesigner/THeaderParam.h"
#include "hfwindow/TDlgString.h"
#include "hfwindow/TFormHF.h"
#include "hfwindow/TImageBase.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"

namespace {

using namespace deskmate;
using hfdesigner::TImageListItem;
using hfdesigner::TParentType;
using hfdesigner::TType;
using hfwindow::ItemView;
using hfwindow::TDlgString;
using hfwindow::TFormHF;

// One 1920 x 1080 monitor: W = 1536, header 143 pixels high, footer 51.
const bool kScreenSet = guifixture::UseOffscreenScreens();

class Designer : public ::testing::Test {
  protected:
    void SetUp() override {
        guifixture::App();
        std::filesystem::copy_file(
            std::filesystem::path(DESKMATE_SOURCE_DIR) / "resources/ini/ENG/Vantor_dm.ini",
            dir / "Vantor_dm.ini");
        settings::LoadAppConfig(dir.Path());
        form = std::make_unique<TFormHF>(dialogs);
        text = std::make_unique<TDlgString>(
            dialogs, std::filesystem::path(DESKMATE_BINARY_DIR) / "bin" / "Font", form.get());
        form->SetTextDialog(text.get());
        form->OpenDesigner(false);
    }
    void TearDown() override {
        text.reset();
        form.reset();
        platform::PumpEvents();
    }

    // Runs `fill` on the text dialog once it is shown, then presses OK (or Cancel).
    void AnswerTextDialog(std::function<void(TDlgString&)> fill, bool ok = true) {
        QTimer::singleShot(0, text.get(), [this, fill, ok] {
            ASSERT_TRUE(text->isVisible());
            fill(*text);
            (ok ? text->ButtonOK : text->ButtonCancel)->click();
        });
    }
    void AddText(const QString& value, bool bold = false) {
        AnswerTextDialog([&](TDlgString& dialog) {
            dialog.RichEdit1->setPlainText(value);
            if (bold) dialog.ToolBtnBold->click();
        });
        form->ToolBtnText->click();
    }
    std::string ImageFile(int w, int h) {
        const std::string path = dir.File("picture" + std::to_string(w) + ".png");
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(30, 160, 60));
        image.save(QString::fromStdString(path));
        return path;
    }
    void AddImage(int w, int h) {
        dialogs.QueueFileName(QString::fromStdString(ImageFile(w, h)));
        form->ToolBtnImage->click();
    }
    hfdesigner::HfDocument& Doc() { return form->Document(); }
    TImageListItem& Item(std::size_t i) { return Doc().At(i); }
    ItemView& View(std::size_t i) { return *form->View(i); }
    void Place(std::size_t i, int left, int top, int width, int height) {
        TImageListItem& item = Item(i);
        item.Left = left;
        item.Top = top;
        item.Width = width;
        item.Height = height;
        View(i).FollowItem();
    }
    // A left-button drag on item `i` from `from` by `by` (positions relative to the item, as the
    // overlay sees them while the item moves under the pointer).
    void Drag(std::size_t i, QPoint from, QPoint by, bool hoverFirst = false) {
        ItemView& view = View(i);
        if (hoverFirst) {
            view.ImageMouseDown(from, Qt::LeftButton);
            view.ImageMouseUp(from, Qt::LeftButton);
            view.ImageMouseMove(from, Qt::NoButton);
        }
        view.ImageMouseDown(from, Qt::LeftButton);
        const QPoint origin(view.Item().Left, view.Item().Top);
        // The pointer's position on the area stays where the drag put it; relative to the moved
        // item it is found again.
        const QPoint onArea = origin + from + by;
        view.ImageMouseMove(onArea - QPoint(view.Item().Left, view.Item().Top), Qt::LeftButton);
        view.ImageMouseUp(onArea - QPoint(view.Item().Left, view.Item().Top), Qt::LeftButton);
    }

    deskmate::testing::TempDir dir;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<TFormHF> form;
    std::unique_ptr<TDlgString> text;
};

struct Saved {
    TType type;
    TParentType area;
    int left, top, width, height;
    std::string text;
    std::string fontName;
    std::int32_t fontSize;
    std::uint8_t fontStyle, fontCharset;
    hfdesigner::TColor color, fontColor;
    bool operator==(const Saved&) const = default;
};

std::vector<Saved> Items(const hfdesigner::HfDocument& doc) {
    std::vector<Saved> items;
    for (const auto& i : doc.Items()) {
        items.push_back({i->type, i->ParentType, i->ImageLeft, i->ImageTop, i->ImageWidth,
                         i->ImageHeight, i->text, i->FontName, i->FontSize, i->FontStyle,
                         i->FontCharset, i->Color, i->FontColor});
    }
    return items;
}

TEST_F(Designer, EveryKindMadeWithTheToolsIsSavedAndReadBack) {
    EXPECT_EQ(form->ScreenWidth(), 1536);
    ASSERT_GT(text->ComboBoxFont->count(), 0) << "no shipped fonts";
    EXPECT_FALSE(form->ToolBtnSaveAs->isEnabled());  // no path yet

    AddText(QStringLiteral("Minutes\nRoom 3"), true);
    AddImage(120, 60);
    form->Line2->trigger();
    form->ToolBtnLine->click();
    form->Date2->trigger();
    form->ToolBtnDate->click();
    EXPECT_FALSE(form->ToolBtnDate->isEnabled());
    QTest::mouseClick(form->BaseFooter, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->HeaderActive());
    dialogs.QueueColor(0x336699);
    form->ToolBtnColor->click();
    form->ToolBtnLine->click();
    ASSERT_EQ(Doc().Count(), 6u);

    // Back to front: the background first, the date last.
    EXPECT_EQ(Item(0).type, TType::tyBackground);
    EXPECT_EQ(Item(0).ParentType, TParentType::ptyFooter);
    EXPECT_EQ(Item(0).Color, 0x996633);
    EXPECT_EQ(Item(5).type, TType::tyDate);
    EXPECT_EQ(Item(5).text, "DD-MMM-YYYY");
    const TImageListItem& line = Item(3);
    EXPECT_EQ(line.Height, 2);
    EXPECT_EQ(line.Top, 143 - 2 - 4);  // 4 pixels above the header's bottom
    EXPECT_EQ(Item(4).Top, 4);         // 4 pixels below the footer's top
    EXPECT_EQ(Item(1).type, TType::tyString);
    EXPECT_EQ(Item(1).text, "Minutes\r\nRoom 3");
    EXPECT_EQ(Item(1).FontStyle, hfdesigner::fsBold);
    EXPECT_EQ(Item(2).Width, hfdesigner::BoardToScreen(120, 1536));

    // The first save asks for a name; the default extension is added.
    dialogs.QueueFileName(QString::fromStdString(dir.File("busy")));
    form->ToolBtnSaveClick();
    const std::string path = dir.File("busy.hfd");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(Doc().Modified());
    EXPECT_TRUE(form->ToolBtnSaveAs->isEnabled());
    const auto file = deskmate::testing::ReadByteVector(path);
    hfdesigner::HeaderRecordFields header;
    ASSERT_TRUE(hfdesigner::DecodeHeaderRecord(file, header));
    EXPECT_EQ(header.dateArea, 1);    // header
    EXPECT_EQ(header.dateFormat, 1);  // the second date entry
    const std::vector<Saved> before = Items(Doc());

    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Doc().Count(), 0u);
    dialogs.QueueFileName(QString::fromStdString(path));
    form->OpenDesigner(true);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Items(Doc()), before);
    EXPECT_FALSE(form->ToolBtnUndo->isEnabled());
    EXPECT_FALSE(form->ToolBtnDate->isEnabled());
}

TEST_F(Designer, UndoAndRedoGoTwoStepsAndANewChangeEndsRedo) {
    EXPECT_FALSE(form->ToolBtnUndo->isEnabled());
    for (int i = 0; i < 3; ++i) form->ToolBtnLine->click();
    form->ToolBtnUndo->click();
    form->ToolBtnUndo->click();
    EXPECT_EQ(Doc().Count(), 1u);
    EXPECT_FALSE(form->ToolBtnUndo->isEnabled());
    EXPECT_TRUE(form->ToolBtnRedo->isEnabled());
    form->ToolBtnRedo->click();
    EXPECT_EQ(Doc().Count(), 2u);

    form->ToolBtnDate->click();
    EXPECT_FALSE(form->ToolBtnRedo->isEnabled());
    form->ToolBtnUndo->click();
    EXPECT_EQ(Doc().Count(), 2u);  // back to the state undone to
    EXPECT_TRUE(form->ToolBtnDate->isEnabled());
    EXPECT_FALSE(form->ToolBtnUndo->isEnabled());
}

TEST_F(Designer, ItemsMoveWithinTheirLimitsAndResizeKeepingTheCornerAspect) {
    AddText(QStringLiteral("Agenda"));
    AddImage(100, 50);
    ASSERT_EQ(Doc().Count(), 2u);
    Place(0, 100, 10, 80, 30);
    Place(1, 200, 20, 100, 50);

    // A text item dragged past the right edge stops with its right edge on the area's.
    Drag(0, QPoint(10, 10), QPoint(5000, 0));
    EXPECT_EQ(Item(0).Left + Item(0).Width, 1536);
    Drag(0, QPoint(10, 10), QPoint(-5000, 0));
    EXPECT_EQ(Item(0).Left, 0);

    // An image keeps 10 x 10 of itself inside.
    Drag(1, QPoint(50, 25), QPoint(-5000, -5000));
    EXPECT_EQ(Item(1).Left, 10 - 100);
    EXPECT_EQ(Item(1).Top, 10 - 50);
    Place(1, 200, 20, 100, 50);

    // The bottom-right handle dragged outwards keeps 1 : 2.
    Drag(1, QPoint(99, 49), QPoint(20, 0), true);
    EXPECT_EQ(Item(1).Width, 120);
    EXPECT_EQ(Item(1).Height, 60);
    EXPECT_TRUE(Doc().Modified());
    // A drag along the aspect line ends on the pointer's corner exactly, and is still a step to
    // undo.
    Drag(1, QPoint(119, 59), QPoint(20, 10), true);
    EXPECT_EQ(Item(1).Width, 140);
    EXPECT_EQ(Item(1).Height, 70);
    form->ToolBtnUndo->click();
    EXPECT_EQ(Item(1).Width, 120);
    View(1).ImageMouseDown(QPoint(5, 5), Qt::LeftButton);
    View(1).ImageMouseUp(QPoint(5, 5), Qt::LeftButton);
    // A side handle shrinks to 20 pixels, no further.
    Drag(1, QPoint(119, 30), QPoint(-100, 0), true);
    EXPECT_EQ(Item(1).Width, 20);
    Drag(1, QPoint(19, 30), QPoint(-5, 0), true);
    EXPECT_EQ(Item(1).Width, 20);
    EXPECT_EQ(Item(1).Left, 200);

    // Dropped where it started: no snapshot, not modified.
    dialogs.QueueFileName(QString::fromStdString(dir.File("moved.hfd")));
    form->ToolBtnSaveClick();
    ASSERT_FALSE(Doc().Modified());
    const bool couldUndo = form->ToolBtnUndo->isEnabled();
    Drag(1, QPoint(10, 10), QPoint(0, 0));
    EXPECT_FALSE(Doc().Modified());
    EXPECT_EQ(form->ToolBtnUndo->isEnabled(), couldUndo);
    EXPECT_EQ(form->EditMode(), hfedit::EditMode::None);
}

TEST_F(Designer, TheOrderMenuMovesAnItemButTheDateStaysInFront) {
    form->ToolBtnLine->click();
    form->ToolBtnDate->click();
    dialogs.QueueColor(0xFFEECC);
    form->ToolBtnColor->click();
    ASSERT_EQ(Doc().Count(), 3u);
    EXPECT_EQ(Item(0).type, TType::tyBackground);   // added last, lies at the back
    EXPECT_EQ(View(2).PopupMenuZorder(), nullptr);  // no order menu on the date
    ASSERT_NE(View(0).PopupMenuZorder(), nullptr);
    EXPECT_EQ(View(0).PopupMenuZorder()->actions().at(0)->text(), QStringLiteral("Bring to front"));

    // A real click on an item's overlay selects it, and it alone.
    QTest::mouseClick(View(0).Overlay(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(Item(0).Selected);
    EXPECT_TRUE(form->ToolBtnDelete->isEnabled());
    QTest::mouseClick(View(1).Overlay(), Qt::LeftButton, {}, QPoint(20, 0));
    EXPECT_FALSE(Item(0).Selected);
    EXPECT_TRUE(Item(1).Selected);

    View(0).PopupMenuItemsClick(0);
    EXPECT_EQ(Item(1).type, TType::tyBackground);
    EXPECT_EQ(Item(2).type, TType::tyDate);
    View(1).PopupMenuItemsClick(1);
    EXPECT_EQ(Item(0).type, TType::tyBackground);
    EXPECT_TRUE(form->ToolBtnUndo->isEnabled());
    EXPECT_TRUE(Doc().Modified());
}

TEST_F(Designer, DoubleClickEditsATextItemWithItsOwnValues) {
    dialogs.QueueColor(0xFFFFFF);
    AnswerTextDialog([&](TDlgString& dialog) {
        dialog.RichEdit1->setPlainText(QStringLiteral("Draft"));
        dialog.ToolBtnItalic->click();
        dialog.ToolBtnColor->click();
        dialog.EditFontSize->setValue(12);
    });
    form->ToolBtnText->click();
    ASSERT_EQ(Doc().Count(), 1u);
    EXPECT_EQ(Item(0).FontColor, 0xFFFFFE);  // white keeps red 254
    EXPECT_EQ(Item(0).FontSize, 12);
    const int width = Item(0).Width;

    // A new text starts from the reset values.
    AnswerTextDialog(
        [&](TDlgString& dialog) {
            EXPECT_TRUE(dialog.RichEdit1->toPlainText().isEmpty());
            EXPECT_FALSE(dialog.ToolBtnItalic->isChecked());
        },
        false);
    form->ToolBtnText->click();

    AnswerTextDialog([&](TDlgString& dialog) {
        EXPECT_EQ(dialog.RichEdit1->toPlainText(), QStringLiteral("Draft"));
        EXPECT_TRUE(dialog.ToolBtnItalic->isChecked());
        EXPECT_FALSE(dialog.ToolBtnBold->isChecked());
        EXPECT_EQ(dialog.EditFontSize->value(), 12);
        dialog.RichEdit1->setPlainText(QStringLiteral("Final draft"));
    });
    View(0).ImageDblClick();
    ASSERT_EQ(Doc().Count(), 1u);
    EXPECT_EQ(Item(0).text, "Final draft");
    EXPECT_GT(Item(0).Width, width);
}

TEST_F(Designer, TextDialogKeepsTextTheCharacterSetCanHold) {
    AnswerTextDialog(
        [&](TDlgString& dialog) {
            const int western = dialog.ComboBoxCharSet->findText(QStringLiteral("Western"));
            ASSERT_GE(western, 0);
            dialog.ComboBoxCharSet->setCurrentIndex(western);
            dialog.ComboBoxCharSetChange();
            dialog.RichEdit1->setPlainText(QStringLiteral("Plan 議事"));
            EXPECT_TRUE(dialog.RichEdit1->toPlainText().isEmpty());
            dialog.RichEdit1->setPlainText(QString(600, QLatin1Char('W')));
            EXPECT_LT(dialog.RichEdit1->toPlainText().size(), 600);
        },
        false);
    form->ToolBtnText->click();
    // In the footer the size limit is about a third of the header's.
    int headerMax = 0;
    AnswerTextDialog([&](TDlgString& dialog) { headerMax = dialog.EditFontSize->maximum(); },
                     false);
    form->ToolBtnText->click();
    QTest::mouseClick(form->BaseFooter, Qt::LeftButton, {}, QPoint(5, 5));
    int footerMax = 0;
    AnswerTextDialog([&](TDlgString& dialog) { footerMax = dialog.EditFontSize->maximum(); },
                     false);
    form->ToolBtnText->click();
    EXPECT_GT(headerMax, 2 * footerMax);
    EXPECT_LT(headerMax, 4 * footerMax);
}

// Without a window manager there is no title bar: the close keys ask the same question.
TEST_F(Designer, CtrlWClosesThroughTheUnsavedQuestion) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->ToolBtnLine->click();
    dialogs.QueueAnswer(platform::Answer::Cancel);
    QTest::keyClick(form.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.Texts().back(), QStringLiteral("The header/footer has changed. Save it?"));
    dialogs.QueueAnswer(platform::Answer::No);
    QTest::keyClick(form.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Designer, ClosingAChangedDocumentAsksAndTooLargeImagesAreRefused) {
    AddImage(641, 480);
    EXPECT_EQ(Doc().Count(), 0u);
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0],
              QStringLiteral(
                  "The image is too large. Choose an image of at most 307200 pixels (640 x 480)."));

    form->ToolBtnLine->click();
    dialogs.QueueAnswer(platform::Answer::Cancel);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.Texts().back(), QStringLiteral("The header/footer has changed. Save it?"));
    dialogs.QueueAnswer(platform::Answer::No);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Doc().Count(), 0u);

    // Edit with the open dialog cancelled leaves the designer hidden.
    form->OpenDesigner(true);
    EXPECT_FALSE(form->isVisible());
    // Yes with a cancelled save dialog refuses to close.
    form->OpenDesigner(false);
    form->ToolBtnLine->click();
    dialogs.QueueAnswer(platform::Answer::Yes);
    form->close();
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
