/*
 * A modal dialog for writing a text item: a tool row (colour, face, character set, size, bold,
 * italic), a plain-text box and OK/Cancel. The working font lives in m_face, m_size, m_style,
 * m_colour and m_charset, apart from the controls. The control handlers write into that state, and
 * showEvent copies it back into the controls under signal blockers. The caller first calls
 * ResetForNewText or LoadItem, then Run with the area's height in board dots, and after acceptance
 * reads Text, WorkingFont and the font fields. Every edit is checked against the character set and
 * trimmed to the strip width.
 */
#include "hfwindow/TDlgString.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "hfdesigner/TImageListItem.h"
#include "hfedit/Charsets.h"
#include "hfedit/FontNameReader.h"
#include "hfedit/SectionTexts.h"
#include "hfedit/ShippedFonts.h"
#include "hfedit/TextPicture.h"
#include "hfwindow/DesignerIcons.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::hfwindow {

using hfdesigner::fsBold;
using hfdesigner::fsItalic;

namespace {

// The smallest size the size box allows, its starting value, and the size a new text starts with.
constexpr int kSizeMinimum = 9;
constexpr int kSizeInitial = 20;
constexpr int kSizeForNewText = 24;

// The language whose full names the face list shows: Japanese under a Japanese interface.
std::uint16_t PreferredLanguage() {
    // Any other configured character set gives US English names.
    return settings::Config().Mode_Font_Charset == hfedit::kShiftJisCharset
               ? hfedit::kLanguageJapanese
               : hfedit::kLanguageUsEnglish;
}

void SetHint(QWidget* widget, const hfedit::SectionTexts& texts, const char* showKey,
             const char* hintKey) {
    // The hint is shown only when its switch in the dialog's texts is on.
    if (texts.Switch(showKey)) widget->setToolTip(texts.Text(hintKey));
}

}  // namespace

TDlgString::TDlgString(platform::Dialogs& dialogs, const std::filesystem::path& fontFolder,
                       QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("StringDialog"));
    setModal(true);
    const hfedit::SectionTexts texts("StringDialog");
    setFont(settings::ConfigFont());
    setWindowTitle(texts.Text("Caption"));

    ToolBtnColor = new QToolButton(this);
    ToolBtnColor->setObjectName(QStringLiteral("ToolBtnColor"));
    ToolBtnColor->setIcon(DesignerIcon(DesignerPicture::TextColor));
    ToolBtnColor->setAutoRaise(true);
    SetHint(ToolBtnColor, texts, "ShowHintBtnColor", "HintBtnColor");
    ComboBoxFont = new QComboBox(this);
    ComboBoxFont->setObjectName(QStringLiteral("ComboBoxFont"));
    ComboBoxFont->setMinimumContentsLength(14);
    SetHint(ComboBoxFont, texts, "ShowHintFont", "HintFont");
    ComboBoxCharSet = new QComboBox(this);
    ComboBoxCharSet->setObjectName(QStringLiteral("ComboBoxCharSet"));
    ComboBoxCharSet->setMinimumContentsLength(10);
    SetHint(ComboBoxCharSet, texts, "ShowHintCharset", "HintCharset");
    EditFontSize = new QSpinBox(this);
    EditFontSize->setObjectName(QStringLiteral("EditFontSize"));
    // The upper bound of 24 is only a start; LimitFontSize resets it from the area's height.
    EditFontSize->setRange(kSizeMinimum, 24);
    EditFontSize->setValue(kSizeInitial);
    EditFontSize->setWrapping(false);
    SetHint(EditFontSize, texts, "ShowHintFontSize", "HintFontSize");
    ToolBtnBold = new QToolButton(this);
    ToolBtnBold->setObjectName(QStringLiteral("ToolBtnBold"));
    ToolBtnBold->setIcon(DesignerIcon(DesignerPicture::Bold));
    ToolBtnBold->setCheckable(true);
    ToolBtnBold->setAutoRaise(true);
    SetHint(ToolBtnBold, texts, "ShowHintFontBold", "HintFontBold");
    ToolBtnItalic = new QToolButton(this);
    ToolBtnItalic->setObjectName(QStringLiteral("ToolBtnItalic"));
    ToolBtnItalic->setIcon(DesignerIcon(DesignerPicture::Italic));
    ToolBtnItalic->setCheckable(true);
    ToolBtnItalic->setAutoRaise(true);
    SetHint(ToolBtnItalic, texts, "ShowHintFontItalic", "HintFontItalic");

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));

    ButtonOK = new QPushButton(texts.Text("ButtonOK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(texts.Text("ButtonCancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(ToolBtnColor);
    tools->addWidget(ComboBoxFont, 1);
    tools->addWidget(ComboBoxCharSet);
    tools->addWidget(EditFontSize);
    tools->addWidget(ToolBtnBold);
    tools->addWidget(ToolBtnItalic);
    layout->addLayout(tools);
    layout->addWidget(RichEdit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(519, 299);

    // The face list: the shipped fonts, registered while this dialog lives.
    m_fonts = std::make_unique<hfedit::ShippedFonts>(fontFolder, PreferredLanguage());
    ComboBoxFont->addItems(m_fonts->Faces());
    if (ComboBoxFont->count() > 0) ComboBoxFont->setCurrentIndex(0);
    // The working face and size start from the controls, before any handler has run.
    m_face = ComboBoxFont->currentText();
    m_size = EditFontSize->value();

    connect(ToolBtnColor, &QToolButton::clicked, this, &TDlgString::ToolBtnColorClick);
    // activated is emitted only for a choice the user makes, so setting the list from code does
    // not rerun these handlers.
    connect(ComboBoxFont, &QComboBox::activated, this, &TDlgString::ComboBoxFontChange);
    connect(ComboBoxCharSet, &QComboBox::activated, this, &TDlgString::ComboBoxCharSetChange);
    // valueChanged is also emitted by changes made from code, which is why the size box is blocked
    // wherever code sets it.
    connect(EditFontSize, &QSpinBox::valueChanged, this, &TDlgString::UpDown1Changing);
    connect(ToolBtnBold, &QToolButton::toggled, this, &TDlgString::ToolBtnStyleClick);
    connect(ToolBtnItalic, &QToolButton::toggled, this, &TDlgString::ToolBtnStyleClick);
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, &TDlgString::RichEdit1Change);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the character-set list for the first face and applies the font.
    ComboBoxFontChange();
}

TDlgString::~TDlgString() = default;

QFont TDlgString::WorkingFont() const {
    // The face name is turned into a family through the shipped fonts; only the bold and italic
    // bits of the style are used.
    return hfedit::BoardFont(m_fonts->FamilyOf(m_face), m_size, (m_style & fsBold) != 0,
                             (m_style & fsItalic) != 0);
}

void TDlgString::ApplyWorkingFont() {
    QFont shown = WorkingFont();
    // The edit box shows the face and style at its own point size, in the text colour.
    shown.setPointSize(std::max(m_size / 2, 9));
    RichEdit1->setFont(shown);
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(hfdesigner::ColorToRgb(m_colour)));
    RichEdit1->setPalette(palette);
}

void TDlgString::ResetForNewText() {
    {
        // Blocking the box keeps clearing from running the text check. The face and character set
        // keep their earlier values; the controls follow when the dialog is shown.
        const QSignalBlocker blocker(RichEdit1);
        RichEdit1->clear();
    }
    m_colour = 0;
    m_size = kSizeForNewText;
    m_style = 0;
    ApplyWorkingFont();
}

void TDlgString::LoadItem(const hfdesigner::TImageListItem& item) {
    // The face and the text are bytes in the item's character set and are decoded with it; the
    // style keeps only the bold and italic bits.
    m_face = hfedit::DecodeCharsetText(item.FontName, item.FontCharset);
    m_colour = item.FontColor;
    m_style = item.FontStyle & (fsBold | fsItalic);
    m_size = item.FontSize;
    m_charset = item.FontCharset;
    QString text = hfedit::DecodeCharsetText(item.text, item.FontCharset);
    // The stored text uses CR LF; the box uses LF, and Text() converts back.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    {
        const QSignalBlocker blocker(RichEdit1);
        RichEdit1->setPlainText(text);
    }
    ApplyWorkingFont();
}

bool TDlgString::Run(int areaDots) {
    // The height must be set before exec, because showing the dialog runs LimitFontSize, which
    // uses it.
    m_areaDots = areaDots;
    return exec() == QDialog::Accepted;
}

QString TDlgString::Text() const {
    QString text = RichEdit1->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TDlgString::ToolBtnColorClick() {
    const QRgb current = hfdesigner::ColorToRgb(m_colour);
    // Alpha is masked off for the colour chooser; a cancelled choice leaves the colour unchanged.
    const auto chosen = m_dialogs.ChooseColor(current & 0xFFFFFFu, this);
    if (!chosen) return;
    // The lowest bit of red is cleared: pure white stays distinct from the white the strip
    // treats as transparent.
    m_colour = hfdesigner::RgbToColor(*chosen) & 0xFFFFFE;
    ApplyWorkingFont();
}

void TDlgString::ComboBoxFontChange() {
    // A new face brings its own character-set list. Its first entry is selected, and then the text
    // and the size limit are checked again for that face.
    m_face = ComboBoxFont->currentText();
    ComboBoxCharSet->clear();
    m_charsetTable = hfedit::CharsetsOfFamily(m_fonts->FamilyOf(m_face));
    for (std::uint8_t charset : m_charsetTable) {
        ComboBoxCharSet->addItem(hfedit::CharsetScriptName(charset));
    }
    if (ComboBoxCharSet->count() > 0) ComboBoxCharSet->setCurrentIndex(0);
    ApplyWorkingFont();
    ComboBoxCharSetChange();
    LimitFontSize();
}

void TDlgString::ComboBoxCharSetChange() {
    // The selected entry is adopted only when the current set is in the face's table; otherwise
    // the set is kept. With a table {A, B}, a set A and index 1 chosen, the set becomes B.
    const int index = ComboBoxCharSet->currentIndex();
    const bool known =
        std::find(m_charsetTable.begin(), m_charsetTable.end(), m_charset) != m_charsetTable.end();
    if (known && index >= 0 && static_cast<std::size_t>(index) < m_charsetTable.size()) {
        m_charset = m_charsetTable[static_cast<std::size_t>(index)];
    }
    RichEdit1Change();
}

void TDlgString::UpDown1Changing(int value) {
    // Values outside the box's range are ignored. The size maximum is not recomputed here.
    if (value < EditFontSize->minimum() || value > EditFontSize->maximum()) return;
    m_size = value;
    ApplyWorkingFont();
}

void TDlgString::ToolBtnStyleClick() {
    // Both style buttons end here and read both states, so the order of toggling does not matter.
    m_style = static_cast<std::uint8_t>((ToolBtnBold->isChecked() ? fsBold : 0) |
                                        (ToolBtnItalic->isChecked() ? fsItalic : 0));
    ApplyWorkingFont();
}

void TDlgString::RichEdit1Change() {
    // setPlainText below emits textChanged again; the flag stops that second run.
    if (m_checkingText) return;
    m_checkingText = true;
    const bool doubleByte = hfedit::IsDoubleByteCharset(m_charset);
    // Input-method composition is allowed only for double-byte sets.
    RichEdit1->setAttribute(Qt::WA_InputMethodEnabled, doubleByte);
    QString text = RichEdit1->toPlainText();
    QString checked = text;
    std::string bytes;
    // A character the single-byte set cannot hold empties the whole text.
    if (!doubleByte && !hfedit::EncodeCharsetText(checked, m_charset, bytes)) checked.clear();
    // Trimming to the strip width runs on every change, so pasted text is cut as well.
    checked = hfedit::TrimToStripWidth(checked, WorkingFont());
    // Rewriting only when something changed keeps the cursor where the user left it; after a cut
    // it is moved to the end.
    if (checked != text) {
        RichEdit1->setPlainText(checked);
        RichEdit1->moveCursor(QTextCursor::End);
    }
    m_checkingText = false;
}

void TDlgString::LimitFontSize() {
    // The limit follows from the area's height in dots, the current size and the working font's
    // digit height, and it never goes below 9.
    const int h1 = hfedit::DigitHeight(WorkingFont());
    const int maximum = std::max(kSizeMinimum, hfedit::MaxFontSize(m_areaDots, m_size, h1));
    const QSignalBlocker blocker(EditFontSize);
    EditFontSize->setMaximum(maximum);
    // The box shows the limit; the working font keeps its size until the user changes it.
    if (EditFontSize->value() >= maximum) EditFontSize->setValue(maximum);
}

void TDlgString::SelectWorkingFontInControls() {
    {
        const QSignalBlocker sizeBlocker(EditFontSize);
        // The maximum is raised first, because a spin box clamps a new value to its range and a
        // loaded size above the old maximum would be lost.
        EditFontSize->setMaximum(std::max(EditFontSize->maximum(), m_size));
        EditFontSize->setValue(m_size);
        const QSignalBlocker boldBlocker(ToolBtnBold);
        const QSignalBlocker italicBlocker(ToolBtnItalic);
        ToolBtnItalic->setChecked((m_style & fsItalic) != 0);
        ToolBtnBold->setChecked((m_style & fsBold) != 0);
    }
    // A face that is not in the list falls back to the first entry, and that entry's name becomes
    // the working face.
    int face = ComboBoxFont->findText(m_face);
    if (face < 0) face = 0;
    if (ComboBoxFont->count() > 0) {
        ComboBoxFont->setCurrentIndex(face);
        // The entries of the character-set list are the shown face's.
        const std::uint8_t charset = m_charset;
        m_face = ComboBoxFont->currentText();
        ComboBoxCharSet->clear();
        m_charsetTable = hfedit::CharsetsOfFamily(m_fonts->FamilyOf(m_face));
        for (std::uint8_t value : m_charsetTable) {
            ComboBoxCharSet->addItem(hfedit::CharsetScriptName(value));
        }
        m_charset = charset;
    }
    // The working set is selected when the face offers it, otherwise the first entry, while
    // m_charset itself keeps its value.
    const auto found = std::find(m_charsetTable.begin(), m_charsetTable.end(), m_charset);
    if (!m_charsetTable.empty()) {
        ComboBoxCharSet->setCurrentIndex(
            found == m_charsetTable.end() ? 0 : static_cast<int>(found - m_charsetTable.begin()));
    }
    ApplyWorkingFont();
    LimitFontSize();
}

void TDlgString::showEvent(QShowEvent* event) {
    // The controls take the working state before the dialog appears, and typing starts in the text
    // box.
    SelectWorkingFontInControls();
    RichEdit1->setFocus();
    QDialog::showEvent(event);
}

}  // namespace deskmate::hfwindow
