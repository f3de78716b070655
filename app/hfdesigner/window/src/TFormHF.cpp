/*
 * The designer window with a header area and a footer area, each a panel holding a TImageBase
 * under one ItemView per document item. It owns the item list (m_document), the undo snapshots
 * (m_undo) and the views, and it acts as ItemHost, so views ask it for the shared edit mode,
 * deselection, area sizes and undo steps. Most changes follow one path: change m_document, take a
 * snapshot, rebuild every view, update the buttons and mark the document modified. Tools add items
 * to the active area. OpenDesigner loads or starts a document, WriteTo saves it, and closing asks
 * CloseQuery before everything is cleared.
 */
#include "hfwindow/TFormHF.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <string>

#include "hfdesigner/Conversions.h"
#include "hfdesigner/DateSample.h"
#include "hfdesigner/HfdFile.h"
#include "hfedit/Charsets.h"
#include "hfedit/SectionTexts.h"
#include "hfedit/TextPicture.h"
#include "hfwindow/DesignerIcons.h"
#include "hfwindow/TDlgString.h"
#include "hfwindow/TImageBase.h"
#include "platform/Dialogs.h"
#include "platform/UserFile.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::hfwindow {

using hfdesigner::BoardToScreen;
using hfdesigner::TImageListItem;
using hfdesigner::TParentType;
using hfdesigner::TType;

namespace {

// An image of this many pixels or more is refused (640 x 480 is the largest the board's strip
// sensibly takes).
constexpr qint64 kImagePixelLimit = 307201;
// Far above any image of that many pixels in any format the reader takes, uncompressed BMP and
// TIFF included; a larger file is not an image the designer can use and is not read whole.
constexpr std::size_t kImageFileLimit = 32u << 20;

// Text bytes in `charset`'s code page; a character the code page lacks becomes "?".
std::string EncodeForItem(const QString& text, std::uint8_t charset) {
    // The whole text is tried first. When that fails, each character is encoded alone, so only the
    // ones the code page lacks become "?".
    std::string bytes;
    if (hfedit::EncodeCharsetText(text, charset, bytes)) return bytes;
    bytes.clear();
    for (QChar ch : text) {
        std::string piece;
        bytes += hfedit::EncodeCharsetText(QString(ch), charset, piece) ? piece : std::string("?");
    }
    return bytes;
}

QImage Filled(int width, int height, QRgb colour) {
    // Sizes below 1 are raised to 1, so the image is never null; RGB32 keeps it opaque.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A tool button named "ToolBtn<Name>": its hint is "HintBtn<Name>", shown when "ShowHintBtn<Name>"
// is on.
QToolButton* AddTool(QToolBar* bar, const char* name, DesignerPicture picture,
                     const hfedit::SectionTexts& texts) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(DesignerIcon(picture));
    button->setAutoRaise(true);
    // Strips the "Tool" prefix: "ToolBtnSave" gives "BtnSave", so the keys are "ShowHintBtnSave"
    // and "HintBtnSave". std::string::substr throws when the name is shorter than "Tool".
    const std::string suffix = std::string(name).substr(std::strlen("Tool"));
    if (texts.Switch(("ShowHint" + suffix).c_str()))
        button->setToolTip(texts.Text(("Hint" + suffix).c_str()));
    bar->addWidget(button);
    return button;
}

QAction* AddChoice(QMenu* menu, QActionGroup* group, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // Checkable actions in one QActionGroup, which is exclusive by default, so each menu has
    // exactly one choice checked.
    action->setCheckable(true);
    group->addAction(action);
    return action;
}

}  // namespace

TFormHF::TFormHF(platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FormHF"));
    const hfedit::SectionTexts texts("FormHF");
    setFont(settings::ConfigFont());
    setWindowTitle(texts.Text("Caption"));
    // Without a window manager there is no title bar to close the window with: the desktop's
    // close keys (Ctrl+W) do it, through the same unsaved-changes question.
    auto* closeKeys = new QAction(this);
    closeKeys->setShortcuts(QKeySequence::Close);
    closeKeys->setShortcutContext(Qt::WindowShortcut);
    connect(closeKeys, &QAction::triggered, this, &QWidget::close);
    addAction(closeKeys);
    setMouseTracking(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    // One row per tool: the button member, its object name, its picture and its handler. The table
    // is walked twice, once to make the buttons and again to connect them after every widget
    // exists.
    const struct {
        QToolButton* TFormHF::*button;
        const char* name;
        DesignerPicture picture;
        void (TFormHF::*handler)();
    } tools[] = {
        {&TFormHF::ToolBtnSave, "ToolBtnSave", DesignerPicture::Save, &TFormHF::ToolBtnSaveClick},
        {&TFormHF::ToolBtnSaveAs, "ToolBtnSaveAs", DesignerPicture::SaveAs,
         &TFormHF::ToolBtnSaveAsClick},
        {&TFormHF::ToolBtnUndo, "ToolBtnUndo", DesignerPicture::Undo, &TFormHF::ToolBtnUndoClick},
        {&TFormHF::ToolBtnRedo, "ToolBtnRedo", DesignerPicture::Redo, &TFormHF::ToolBtnRedoClick},
        {&TFormHF::ToolBtnDelete, "ToolBtnDelete", DesignerPicture::Delete,
         &TFormHF::ToolBtnDeleteClick},
        {&TFormHF::ToolBtnText, "ToolBtnText", DesignerPicture::Text, &TFormHF::ToolBtnTextClick},
        {&TFormHF::ToolBtnImage, "ToolBtnImage", DesignerPicture::Image,
         &TFormHF::ToolBtnImageClick},
        {&TFormHF::ToolBtnDate, "ToolBtnDate", DesignerPicture::Date, &TFormHF::ToolBtnDateClick},
        {&TFormHF::ToolBtnColor, "ToolBtnColor", DesignerPicture::Color,
         &TFormHF::ToolBtnColorClick},
        {&TFormHF::ToolBtnLine, "ToolBtnLine", DesignerPicture::Line1, &TFormHF::ToolBtnLineClick},
        {&TFormHF::ToolBtnGrid, "ToolBtnGrid", DesignerPicture::Grid, &TFormHF::ToolBtnGridClick},
    };
    for (const auto& tool : tools)
        this->*tool.button = AddTool(ToolBar1, tool.name, tool.picture, texts);
    ToolBtnGrid->setCheckable(true);

    PopupMenuDate = new QMenu(this);
    PopupMenuDate->setObjectName(QStringLiteral("PopupMenuDate"));
    auto* dates = new QActionGroup(this);
    Date1 = AddChoice(PopupMenuDate, dates, "Date1", texts.Text("PopupDate1"));
    Date2 = AddChoice(PopupMenuDate, dates, "Date2", texts.Text("PopupDate2"));
    Date3 = AddChoice(PopupMenuDate, dates, "Date3", texts.Text("PopupDate3"));
    // CheckedDate and CheckedLine fall back to the first choice, which starts checked.
    Date1->setChecked(true);
    ToolBtnDate->setMenu(PopupMenuDate);
    // The main part of the button runs the tool, and its arrow opens the choice menu.
    ToolBtnDate->setPopupMode(QToolButton::MenuButtonPopup);
    PopupMenuLine = new QMenu(this);
    PopupMenuLine->setObjectName(QStringLiteral("PopupMenuLine"));
    auto* lines = new QActionGroup(this);
    Line1 = AddChoice(PopupMenuLine, lines, "Line1", texts.Text("PopupLine1"));
    Line2 = AddChoice(PopupMenuLine, lines, "Line2", texts.Text("PopupLine2"));
    Line3 = AddChoice(PopupMenuLine, lines, "Line3", texts.Text("PopupLine3"));
    Line1->setChecked(true);
    ToolBtnLine->setMenu(PopupMenuLine);
    ToolBtnLine->setPopupMode(QToolButton::MenuButtonPopup);

    LabelHeader = new QLabel(texts.Text("TitleHeader"), this);
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));
    LabelFooter = new QLabel(texts.Text("TitleFooter"), this);
    LabelFooter->setObjectName(QStringLiteral("LabelFooter"));
    PanelHeader = new QWidget(this);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    PanelFooter = new QWidget(this);
    PanelFooter->setObjectName(QStringLiteral("PanelFooter"));
    // The bases are children of the panels, as the views are; RebuildViews lowers them under the
    // items.
    BaseHeader = new TImageBase(PanelHeader);
    BaseFooter = new TImageBase(PanelFooter);

    // The filters and the default suffix are read once, for the open and save dialogs.
    m_openSaveFilter = hfedit::QtFileFilter(texts.Text("OpenSaveFilter"));
    m_openSaveDefaultExt = texts.Text("OpenSaveDefaultExt");
    m_openImageFilter = hfedit::QtFileFilter(texts.Text("OpenImageFilter"));

    // The grid button is a switch: it answers its toggling, the others their clicks.
    for (const auto& tool : tools) {
        if (tool.button == &TFormHF::ToolBtnGrid) {
            connect(this->*tool.button, &QToolButton::toggled, this, tool.handler);
        } else {
            connect(this->*tool.button, &QToolButton::clicked, this, tool.handler);
        }
    }
    connect(lines, &QActionGroup::triggered, this, &TFormHF::LineMenuChanged);
    for (TImageBase* base : {BaseHeader, BaseFooter}) {
        // A click on a bare area makes that area active and drops the selection.
        connect(base, &TImageBase::Clicked, this, [this, base] {
            SetActiveArea(base == BaseHeader ? TParentType::ptyHeader : TParentType::ptyFooter);
            DeselectAll();
            UpdateButtons();
        });
        // Passing over a bare area ends any hover-chosen edit mode, so a press there does not
        // resize an item.
        connect(base, &TImageBase::Hovered, this, [this] {
            SetEditMode(hfedit::EditMode::None);
            unsetCursor();
        });
    }

    // The layout comes first, since it sets the area width that later conversions use.
    LayOut();
    SetActiveArea(TParentType::ptyHeader);
    UpdateButtons();
    SetModified(false);
}

TFormHF::~TFormHF() = default;

void TFormHF::LayOut() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A width of 1024 is used when there is no primary screen. The document gets the same area
    // width, so its board/screen conversions match the panels.
    const int screenWidth = screen != nullptr ? screen->geometry().width() : 1024;
    m_w = hfdesigner::AreaScreenWidth(screenWidth);
    m_document.SetScreenWidth(m_w);
    const int headerHeight = hfdesigner::AreaScreenHeight(hfdesigner::kHeaderStripHeight, m_w);
    const int footerHeight = hfdesigner::AreaScreenHeight(hfdesigner::kFooterStripHeight, m_w);
    const int toolbarHeight = ToolBar1->sizeHint().height();
    ToolBar1->setGeometry(0, 0, m_w + 20, toolbarHeight);
    // Areas start 20 pixels below the tool bar and are 20 apart. With a 30-pixel tool bar and a
    // 100-pixel header, the header panel is at y 50 and the footer at y 170.
    PanelHeader->setGeometry(10, toolbarHeight + 20, m_w, headerHeight);
    PanelFooter->setGeometry(10, toolbarHeight + 20 + headerHeight + 20, m_w, footerHeight);
    BaseHeader->setGeometry(0, 0, m_w, headerHeight);
    BaseFooter->setGeometry(0, 0, m_w, footerHeight);
    LabelHeader->adjustSize();
    LabelFooter->adjustSize();
    // Each label's bottom edge sits 4 pixels above its panel, inside the 20-pixel gap.
    LabelHeader->move(10, toolbarHeight - LabelHeader->height() + 16);
    LabelFooter->move(10, toolbarHeight + headerHeight - LabelFooter->height() + 36);
    // 10-pixel margins at the sides and 50 pixels in total for the gaps; the fixed size is then
    // centred on the free part of the screen.
    setFixedSize(m_w + 20, headerHeight + footerHeight + toolbarHeight + 50);
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

QWidget* TFormHF::PanelOf(TParentType area) const {
    // Any value other than the footer selects the header panel.
    return area == TParentType::ptyFooter ? PanelFooter : PanelHeader;
}

bool TFormHF::HeaderActive() const {
    return BaseHeader->Active();
}

TParentType TFormHF::ActiveArea() const {
    // SetActiveArea sets exactly one base active, so the header's flag alone tells the area.
    return HeaderActive() ? TParentType::ptyHeader : TParentType::ptyFooter;
}

void TFormHF::SetActiveArea(TParentType area) {
    BaseHeader->SetActive(area == TParentType::ptyHeader);
    BaseFooter->SetActive(area == TParentType::ptyFooter);
}

ItemView* TFormHF::View(std::size_t index) const {
    // An index past the end gives null.
    return index < m_views.size() ? m_views[index] : nullptr;
}

// --- ItemHost -----------------------------------------------------------------------------

void TFormHF::SetEditMode(hfedit::EditMode mode) {
    // One mode for all views: a hover over one item decides what the next press on it does.
    m_editMode = mode;
}

void TFormHF::DeselectAll() {
    // Views are cleared so that their handles repaint, and every document item is cleared as well.
    for (ItemView* view : m_views) view->SetSelected(false);
    for (const auto& item : m_document.Items()) item->Selected = false;
}

void TFormHF::ActivateArea(const TImageListItem& item) {
    SetActiveArea(item.ParentType);
}

void TFormHF::UpdateButtons() {
    const auto& items = m_document.Items();
    const bool anySelected =
        std::any_of(items.begin(), items.end(), [](const auto& item) { return item->Selected; });
    // Save As needs both a path and at least one item; the date tool is offered only while the
    // document has no date item, so there is at most one. The Save button is never disabled here.
    ToolBtnSaveAs->setEnabled(!m_document.Path().empty() && !m_document.Empty());
    ToolBtnDate->setEnabled(m_document.FirstDateIndex() < 0);
    ToolBtnDelete->setEnabled(anySelected);
    ToolBtnUndo->setEnabled(m_undo.CanUndo());
    ToolBtnRedo->setEnabled(m_undo.CanRedo());
}

QSize TFormHF::AreaSize(const TImageListItem& item) const {
    return PanelOf(item.ParentType)->size();
}

void TFormHF::ItemChanged() {
    // A move or resize ends in an undo step; the views already show it, so none are rebuilt.
    m_undo.TakeSnapshot(m_document);
    SetModified(true);
    UpdateButtons();
}

void TFormHF::EditItem(ItemView& view) {
    TImageListItem& item = view.Item();
    // A text item is edited only when a text dialog is present, and its values are loaded before
    // the dialog runs.
    if (item.type == TType::tyImage) {
        RunImageTool(&item);
    } else if (item.type == TType::tyString && m_textDialog != nullptr) {
        m_textDialog->LoadItem(item);
        RunTextTool(&item);
    }
}

void TFormHF::Reorder(ItemView& view, int tag) {
    const auto& items = m_document.Items();
    // The item is found by its address. Tag 0 moves it to the end of the list, where its view is
    // raised last and drawn on top; tag 1 moves it to the start.
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const auto& item) { return item.get() == &view.Item(); });
    if (found == items.end()) return;
    auto item = m_document.Take(static_cast<std::size_t>(found - items.begin()));
    if (tag == 0) {
        m_document.Append(std::move(item));
    } else {
        m_document.Insert(0, std::move(item));
    }
    // The date rule may move the date item again after the reorder; the snapshot is taken after
    // it.
    m_document.KeepDateInFront();
    m_undo.TakeSnapshot(m_document);
    SetModified(true);
    RebuildViews();
    UpdateButtons();
}

// --- views ------------------------------------------------------------------------------------

void TFormHF::RebuildViews() {
    // Views may be asked to go from inside their own event handlers: they leave once the event
    // is over.
    for (ItemView* view : m_views) {
        view->hide();
        view->deleteLater();
    }
    m_views.clear();
    // Views are made in list order and each is raised on creation, so later items cover earlier
    // ones; the bases then go below all of them.
    for (const auto& item : m_document.Items()) {
        auto* view = new ItemView(*item, *this, PanelOf(item->ParentType));
        view->show();
        view->raise();
        m_views.push_back(view);
    }
    BaseHeader->lower();
    BaseFooter->lower();
}

void TFormHF::FinishChange(const TImageListItem* item) {
    // The snapshot is taken before KeepDateInFront reorders. Only the given item stays selected
    // (none for null), and its area becomes active.
    m_undo.TakeSnapshot(m_document);
    m_document.KeepDateInFront();
    for (const auto& each : m_document.Items()) each->Selected = each.get() == item;
    if (item != nullptr) SetActiveArea(item->ParentType);
    RebuildViews();
    UpdateButtons();
    SetModified(true);
}

// --- tools ------------------------------------------------------------------------------------

int TFormHF::CheckedLine() const {
    // Line thickness 1 to 3; CheckedDate below gives a date format index 0 to 2.
    return Line3->isChecked() ? 3 : Line2->isChecked() ? 2 : 1;
}

int TFormHF::CheckedDate() const {
    return Date3->isChecked() ? 2 : Date2->isChecked() ? 1 : 0;
}

void TFormHF::LineMenuChanged() {
    const DesignerPicture pictures[] = {DesignerPicture::Line1, DesignerPicture::Line2,
                                        DesignerPicture::Line3};
    // The tool button shows the picture of the chosen thickness.
    ToolBtnLine->setIcon(DesignerIcon(pictures[CheckedLine() - 1]));
}

void TFormHF::ToolBtnImageClick() {
    RunImageTool(nullptr);
}

// With null a new image item is added; otherwise the given item takes the new picture.
void TFormHF::RunImageTool(TImageListItem* edited) {
    const QString path = m_dialogs.OpenFileName(QString(), QString(), m_openImageFilter, this);
    if (path.isEmpty()) return;
    const hfedit::SectionTexts texts("FormHF");
    const platform::UserFileBytes file =
        platform::ReadUserFile(QFile::encodeName(path).toStdString(), kImageFileLimit);
    if (!file.Ok()) {
        m_dialogs.Message(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(),
                                                       QString::fromStdString(file.error)),
                          texts.Text("ImgWarningCaption"), platform::Icon::Warning, this);
        return;
    }
    QByteArray bytes(reinterpret_cast<const char*>(file.bytes.data()),
                     static_cast<qsizetype>(file.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is known before the pixels are decoded: a huge image is refused unread.
    if (size.isValid() && qint64{size.width()} * size.height() >= kImagePixelLimit) {
        m_dialogs.Message(texts.Text("ImgWarning"), texts.Text("ImgWarningCaption"),
                          platform::Icon::Warning, this);
        return;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        m_dialogs.Message(
            QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reader.errorString()),
            texts.Text("ImgWarningCaption"), platform::Icon::Warning, this);
        return;
    }
    if (qint64{image.width()} * image.height() >= kImagePixelLimit) {
        m_dialogs.Message(texts.Text("ImgWarning"), texts.Text("ImgWarningCaption"),
                          platform::Icon::Warning, this);
        return;
    }
    if (image.hasAlphaChannel()) {
        // Drawn on white, as the board has no transparency.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    TImageListItem* item = edited;
    if (item == nullptr) {
        auto fresh = std::make_unique<TImageListItem>();
        fresh->type = TType::tyImage;
        item = &m_document.Append(std::move(fresh));
    }
    // The picture's board size is turned into screen size for the area's width. An edited item
    // keeps its place but moves to the active area; the path is kept in text.
    item->ParentType = ActiveArea();
    item->text = path.toStdString();
    item->SetPicture(image);
    item->Width = BoardToScreen(image.width(), m_w);
    item->Height = BoardToScreen(image.height(), m_w);
    item->Stretch = true;
    FinishChange(item);
}

void TFormHF::ToolBtnTextClick() {
    // Nothing happens without a text dialog. A new text starts from reset values.
    if (m_textDialog == nullptr) return;
    m_textDialog->ResetForNewText();
    RunTextTool(nullptr);
}

void TFormHF::RunTextTool(TImageListItem* edited) {
    // The height of the active area in board dots limits the font sizes offered; a cancelled
    // dialog changes nothing.
    const int areaDots = hfdesigner::AreaBoardHeight(ActiveArea());
    if (!m_textDialog->Run(areaDots)) return;
    ApplyTextDialog(edited);
}

void TFormHF::ApplyTextDialog(TImageListItem* edited) {
    const QString text = m_textDialog->Text();
    // Empty text adds nothing and leaves an edited item as it was.
    if (text.isEmpty()) return;
    const TParentType area = ActiveArea();
    const int areaDots = hfdesigner::AreaBoardHeight(area);
    const QImage picture =
        hfedit::RenderTextPicture(text, m_textDialog->WorkingFont(),
                                  hfdesigner::ColorToRgb(m_textDialog->FontColor()), areaDots);
    TImageListItem* item = edited;
    if (item == nullptr) {
        auto fresh = std::make_unique<TImageListItem>();
        item = &m_document.Append(std::move(fresh));
    }
    const std::uint8_t charset = m_textDialog->FontCharset();
    item->ParentType = area;
    item->SetPicture(picture);
    item->Width = BoardToScreen(picture.width(), m_w);
    item->Height = BoardToScreen(picture.height(), m_w);
    item->Stretch = true;
    // Transparent makes the view show the white around the rendered text as see-through. The face
    // and the text are stored in the chosen set's bytes, with "?" for characters it lacks.
    item->Transparent = true;
    item->FontName = EncodeForItem(m_textDialog->FaceName(), charset);
    item->FontColor = m_textDialog->FontColor();
    item->FontStyle = m_textDialog->FontStyle();
    item->FontSize = m_textDialog->FontSize();
    item->FontCharset = charset;
    item->type = TType::tyString;
    item->text = EncodeForItem(text, charset);
    FinishChange(item);
}

void TFormHF::ToolBtnDateClick() {
    // At most one date item; the button is also disabled while one exists.
    if (m_document.FirstDateIndex() >= 0) return;
    const TParentType area = ActiveArea();
    const QSize areaSize = PanelOf(area)->size();
    const hfedit::Rect bounds =
        hfedit::NewDateBounds(area, areaSize.width(), areaSize.height(), m_w);
    const settings::AppConfig& config = settings::Config();
    auto item = std::make_unique<TImageListItem>();
    item->type = TType::tyDate;
    item->ParentType = area;
    item->Left = bounds.left;
    item->Top = bounds.top;
    item->Width = bounds.Width();
    item->Height = bounds.Height();
    item->Stretch = true;
    // The checked choice's caption, without its accelerator, is the date text, written in the
    // configured font's character set.
    const QAction* checked = CheckedDate() == 2 ? Date3 : CheckedDate() == 1 ? Date2 : Date1;
    item->text =
        EncodeForItem(hfedit::WithoutAccelerator(checked->text()), config.Mode_Font_Charset);
    item->FontName = EncodeForItem(settings::Text(config.Mode_Font), config.Mode_Font_Charset);
    item->FontSize = config.Mode_Font_Size;
    item->FontCharset = config.Mode_Font_Charset;
    // The date's picture is drawn from the item's own fields, so they must all be set first.
    hfdesigner::DrawDateSample(*item);
    FinishChange(&m_document.Append(std::move(item)));
}

void TFormHF::ToolBtnLineClick() {
    const TParentType area = ActiveArea();
    const QSize areaSize = PanelOf(area)->size();
    const hfedit::Rect bounds =
        hfedit::NewLineBounds(area, areaSize.width(), areaSize.height(), CheckedLine());
    auto item = std::make_unique<TImageListItem>();
    item->type = TType::tyLine;
    item->ParentType = area;
    item->Left = bounds.left;
    item->Top = bounds.top;
    item->Width = bounds.Width();
    item->Height = bounds.Height();
    item->Stretch = true;
    item->SetPicture(Filled(bounds.Width(), bounds.Height(), qRgb(0, 0, 0)));
    item->Color = 0;
    FinishChange(&m_document.Append(std::move(item)));
}

void TFormHF::ToolBtnColorClick() {
    // The chooser opens at white, and cancelling adds nothing.
    const auto chosen = m_dialogs.ChooseColor(0xFFFFFF, this);
    if (!chosen) return;
    const TParentType area = ActiveArea();
    const QSize areaSize = PanelOf(area)->size();
    auto item = std::make_unique<TImageListItem>();
    item->type = TType::tyBackground;
    item->ParentType = area;
    // The background covers the whole active area from its top-left corner.
    item->Width = areaSize.width();
    item->Height = areaSize.height();
    item->Stretch = true;
    item->SetColor(hfdesigner::RgbToColor(*chosen));
    // Behind every other item: first in the list, directly above the area's base.
    FinishChange(&m_document.Insert(0, std::move(item)));
}

void TFormHF::ToolBtnDeleteClick() {
    const auto& items = m_document.Items();
    // Only the first selected item in list order is removed. The views are rebuilt with nothing
    // selected, which disables Delete again.
    const auto selected =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item->Selected; });
    if (selected == items.end()) return;
    m_document.Take(static_cast<std::size_t>(selected - items.begin()));
    m_undo.TakeSnapshot(m_document);
    SetModified(true);
    RebuildViews();
    UpdateButtons();
}

void TFormHF::ToolBtnUndoClick() {
    // The views are rebuilt only when a snapshot was actually restored.
    if (m_undo.Undo(m_document)) ShowRestoredSnapshot();
}

void TFormHF::ToolBtnRedoClick() {
    if (m_undo.Redo(m_document)) ShowRestoredSnapshot();
}

void TFormHF::ShowRestoredSnapshot() {
    // The restored items replace the ones the views showed: new views first, then deselect.
    RebuildViews();
    DeselectAll();
    UpdateButtons();
    // The document is marked modified even when the undo returns to the saved state.
    SetModified(true);
}

void TFormHF::ToolBtnGridClick() {
    // Both areas follow the one switch.
    BaseHeader->SetShowGrid(ToolBtnGrid->isChecked());
    BaseFooter->SetShowGrid(ToolBtnGrid->isChecked());
}

// --- files --------------------------------------------------------------------------------------

bool TFormHF::WriteTo(const QString& path) {
    // The date format chosen in the menu is stored into the document before it is written.
    m_document.SetDateFormat(CheckedDate());
    const hfdesigner::HfdResult result = hfdesigner::WriteHfdFile(m_document, path);
    // On failure the path and the modified flag stay as they were.
    if (!result.ok) {
        m_dialogs.Message(QString::fromStdString(result.error), windowTitle(),
                          platform::Icon::Error, this);
        return false;
    }
    // Writing set every item's board-dot fields; the undo copies follow without a new step.
    m_document.SetPath(path.toStdString());
    SetModified(false);
    return true;
}

QString TFormHF::AskSavePath(const QString& start) {
    QString path = m_dialogs.SaveFileName(QString(), start, m_openSaveFilter, this);
    // A name without a suffix gets the default one: "board" becomes "board.<ext>". A cancelled
    // dialog gives an empty path.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty() && !m_openSaveDefaultExt.isEmpty()) {
        path += QLatin1Char('.') + m_openSaveDefaultExt;
    }
    return path;
}

void TFormHF::ToolBtnSaveClick() {
    const QString current = QString::fromStdString(m_document.Path());
    // A path that still exists is written without asking; otherwise a save dialog opens. The
    // buttons follow either way, since a new path enables Save As.
    if (!current.isEmpty() && QFileInfo::exists(current)) {
        WriteTo(current);
    } else if (const QString path = AskSavePath(QString()); !path.isEmpty()) {
        WriteTo(path);
    }
    UpdateButtons();
}

void TFormHF::ToolBtnSaveAsClick() {
    // The save dialog opens at the current path.
    if (const QString path = AskSavePath(QString::fromStdString(m_document.Path()));
        !path.isEmpty()) {
        WriteTo(path);
    }
    UpdateButtons();
}

void TFormHF::OpenDesigner(bool editExisting) {
    // Does nothing while the window is already shown.
    if (isVisible()) return;
    if (editExisting) {
        const QString path = m_dialogs.OpenFileName(QString(), QString(), m_openSaveFilter, this);
        if (path.isEmpty()) return;
        // The path is set before reading, so a failed read still keeps the file's name.
        m_document.Clear();
        m_document.SetPath(path.toStdString());
        const hfdesigner::HfdResult result = hfdesigner::ReadHfdItems(m_document, path);
        RebuildViews();
        // A minimised window is restored before it is shown.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        if (!result.ok) {
            // The items read before the damage stay; the document is left as it came.
            m_dialogs.Message(QString::fromStdString(result.error), windowTitle(),
                              platform::Icon::Error, this);
            UpdateButtons();
            return;
        }
    } else {
        // A new document keeps whatever items the document holds; after a close, ClearDocument has
        // left none.
        m_document.SetPath({});
        RebuildViews();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    ToolBtnGrid->setChecked(false);
    SetActiveArea(TParentType::ptyHeader);
    m_editMode = hfedit::EditMode::None;
    DeselectAll();
    // The loaded document becomes the first undo state, so undo never goes back past it.
    m_undo.Restart(m_document);
    UpdateButtons();
    SetModified(false);
}

bool TFormHF::CloseQuery() {
    // An unmodified document closes without asking.
    if (!m_document.Modified()) return true;
    const hfedit::SectionTexts texts("FormHF");
    switch (m_dialogs.Question(texts.Text("CloseWarning"), texts.Text("CloseWarningCaption"),
                               platform::Buttons::YesNoCancel, this)) {
        case platform::Answer::Yes: {
            const QString current = QString::fromStdString(m_document.Path());
            // Yes closes only if the save succeeds; cancelling the save dialog keeps the window
            // open. No discards the changes, and Cancel keeps the window.
            if (!current.isEmpty() && QFileInfo::exists(current)) return WriteTo(current);
            const QString path = AskSavePath(QString());
            return !path.isEmpty() && WriteTo(path);
        }
        case platform::Answer::No:
            SetModified(false);
            return true;
        default:
            return false;
    }
}

void TFormHF::ClearDocument() {
    // The views go after the current event, as in RebuildViews; the document, its path and the
    // undo history are emptied, so the next open starts fresh.
    for (ItemView* view : m_views) {
        view->hide();
        view->deleteLater();
    }
    m_views.clear();
    m_document.Clear();
    m_document.SetPath({});
    m_undo.Clear();
}

void TFormHF::closeEvent(QCloseEvent* event) {
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // The window is hidden before its contents are cleared, and Closed is emitted last.
    hide();
    ClearDocument();
    emit Closed();
}

void TFormHF::mouseMoveEvent(QMouseEvent* event) {
    // A move over the window outside any item ends the hover-chosen edit mode and restores the
    // cursor.
    SetEditMode(hfedit::EditMode::None);
    unsetCursor();
    QWidget::mouseMoveEvent(event);
}

}  // namespace deskmate::hfwindow
