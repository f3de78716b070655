/*
 * Builds the frameless, fixed-size control panel dialog shared by the R30 and R35 forms, and sends
 * the board's keys through the session's command object. The constructor creates the background,
 * caption, print, colour and density buttons, their indicator pictures and labels, and wires each
 * click to a sequence. Both subclasses then set m_last and m_labelLast in their own constructors.
 * LayOutTopRow depends on that, because it moves those two widgets every time the dialog is shown.
 * ShowModal places the dialog below the main window and runs it. showEvent calls PrepareShow,
 * which lays out the top row again from the session record and refreshes both indicators and the
 * device label. eventFilter lets the caption drag the window.
 */
#include "panels/ControlPanelForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "device/DeviceSession.h"
#include "panels/PanelGlyphs.h"
#include "panels/PictureBox.h"
#include "platform/Dialogs.h"
#include "protocol/Codes.h"
#include "protocol/Keys.h"
#include "protocol/Packet.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::panels {

using protocol::BoardKey;
using settings::Config;
using settings::Text;

namespace {

// Point sizes for the panel body, the caption and the device label. kGapBelowMain is the pixel gap
// left between the main window's frame and the panel.
constexpr int kFontSize = 8;
constexpr int kCaptionFontSize = 10;
constexpr int kDeviceFontSize = 9;
constexpr int kGapBelowMain = 4;

// Starts from the configured font, so the panel's texts differ only in size.
QFont PanelFont(int pointSize) {
    QFont font = settings::ConfigFont();
    font.setPointSize(pointSize);
    return font;
}

}  // namespace

// Spreads the top-row buttons with equal gaps: four buttons leave five gaps and three leave four.
// For example, in a 233-wide window with 40-pixel buttons and colour shown, gap = (233 - 160) / 5
// = 14, giving print 14, colour 68, density 122 and last 176. Without colour, gap = (233 - 120) /
// 4 = 28, giving print 28, density 96 and last 164.
TopRow TopRowLayout(int windowWidth, int buttonWidth, bool colourCapable) {
    const int w = buttonWidth;
    TopRow row;
    row.colourShown = colourCapable;
    if (colourCapable) {
        const int gap = (windowWidth - 4 * w) / 5;
        row.print = gap;
        row.colour = w + 2 * gap;
        row.density = 2 * w + 3 * gap;
        row.last = 3 * w + 4 * gap;
    } else {
        const int gap = (windowWidth - 3 * w) / 4;
        row.print = gap;
        row.density = w + 2 * gap;
        row.last = 2 * w + 3 * gap;
    }
    return row;
}

// Dereferences context.session at once to build m_commands, so the context must carry a session.
// The positions given to the top row and the indicators here are provisional, because LayOutTopRow
// moves them again on every show.
ControlPanelForm::ControlPanelForm(PanelContext context, protocol::ModelFamily family,
                                   const ControlNames& names, const Geometry& geometry,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_context(std::move(context)),
      m_commands(*m_context.session),
      m_family(family),
      m_geometry(geometry) {
    const settings::AppConfig& c = Config();
    setObjectName(QString::fromLatin1(names.form));
    setFixedSize(kWidth, geometry.height);
    setFont(PanelFont(kFontSize));

    // The background is created first, so every later sibling is stacked above it and paints over
    // it.
    m_image1 = new PictureBox(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->SetPicture(BackgroundPicture());
    m_image1->setGeometry(0, 0, kWidth, geometry.height);

    m_miniIcon = new PictureBox(this);
    m_miniIcon->setObjectName(QStringLiteral("ImMiniIcon"));
    m_miniIcon->SetPicture(MiniIconPicture());
    m_miniIcon->setGeometry(3, 4, kSmallSize, kSmallSize);

    m_caption = MakeLabel(names.caption, c.LabelCtrlPanelCaption);
    m_caption->setFont(PanelFont(kCaptionFontSize));
    m_caption->adjustSize();
    m_caption->move(22, 5);
    // Filtering the caption's events lets eventFilter drag the frameless window by its caption.
    m_caption->installEventFilter(this);

    m_print = MakeButton(names.print, PrintGlyph(), kButtonSize, c.SpBtPrintHint);
    m_colour = MakeButton(names.colour, ColourButtonGlyph(1), kButtonSize, c.SpBtColorHint);
    m_density = MakeButton(names.density, DensityGlyph(), kButtonSize, c.SpBtDensHint);
    m_print->move(13, kButtonTop);
    m_colour->move(69, kButtonTop);
    m_density->move(125, kButtonTop);

    // Both indicators start from picture 0 of IndicatorPicture, which draws the unlit lamp.
    m_colourLed = new PictureBox(this);
    m_colourLed->setObjectName(QString::fromLatin1(names.colourLed));
    m_colourLed->SetPictureList(&IndicatorPicture, 0);
    m_colourLed->setGeometry(64, geometry.indicatorTop, kSmallSize, kSmallSize);
    m_densityLed = new PictureBox(this);
    m_densityLed->setObjectName(QString::fromLatin1(names.densityLed));
    m_densityLed->SetPictureList(&IndicatorPicture, 0);
    m_densityLed->setGeometry(126, geometry.indicatorTop, kSmallSize, kSmallSize);

    m_labelPrint = MakeLabel(names.labelPrint, c.LabelPrintCaption);
    m_labelColour = MakeLabel(names.labelColour, c.LabelColorCaption);
    m_labelDensity = MakeLabel(names.labelDensity, c.LabelDensCaption);

    // The device label starts empty; PrepareShow fills it from the session.
    m_labelDevice = MakeLabel(names.labelDevice, std::string());
    m_labelDevice->setFont(PanelFont(kDeviceFontSize));
    m_labelDevice->move(geometry.deviceLabel);

    m_close = MakeButton(names.close, CloseGlyph(), kSmallSize, c.SpBtCloseHint);
    m_close->move(214, 3);
    // QDialog::close ends the exec loop started by ShowModal.
    connect(m_close, &QToolButton::clicked, this, &QDialog::close);

    // A click is taken only while the button's sequence is not running (and, for colour, while
    // colour is allowed): the sequences keep the window alive, so a click can come meanwhile.
    connect(m_print, &QToolButton::clicked, this, [this] {
        if (m_printArmed) PrintSequence();
    });
    connect(m_colour, &QToolButton::clicked, this, [this] {
        if (ColourClickAttached()) ColourSequence();
    });
    connect(m_density, &QToolButton::clicked, this, [this] {
        if (m_densityArmed) DensitySequence();
    });
}

ControlPanelForm::~ControlPanelForm() = default;

// Layout, indicators and page blinking all read the session's record through here.
const device::SessionRecord& ControlPanelForm::Rec() const {
    return m_context.session->View();
}

// Buttons never take focus, so clicking them leaves keyboard focus where it was. A button larger
// than kSmallSize gets an icon 4 pixels smaller, for example 36 for 40. Small buttons such as
// close get an icon that fills them.
QToolButton* ControlPanelForm::MakeButton(const char* name, const QIcon& glyph, int size,
                                          const std::string& hint) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size, size);
    button->setIconSize(size > kSmallSize ? QSize(size - 4, size - 4) : QSize(size, size));
    button->setIcon(glyph);
    button->setToolTip(Text(hint));
    return button;
}

// Labels are translucent over the background picture and sized to their translated text.
QLabel* ControlPanelForm::MakeLabel(const char* name, const std::string& text) {
    auto* label = new QLabel(Text(text), this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
    return label;
}

// ---------------------------------------------------------------- showing

void ControlPanelForm::ShowModal() {
    // Placement has to come before exec, because exec shows the dialog and blocks until it closes.
    PlaceBelowMainWindow();
    exec();
}

// The default position is the centre of the screen's available area. When the main window is
// visible, the panel is right-aligned with its frame and placed kGapBelowMain below it. Both
// coordinates are then clamped into the area. The std::max keeps each clamp range valid when the
// panel is larger than the area, which pins it to the area's left or top edge. For example, with
// an area spanning x 0 to 1919 and a width of 233, x is held between 0 and 1687.
void ControlPanelForm::PlaceBelowMainWindow() {
    QWidget* main = m_context.mainWindow;
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the dialog keeps whatever position it had.
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QPoint at = area.center() - QPoint(width() / 2, height() / 2);
    if (main && main->isVisible()) {
        const QRect panel = main->frameGeometry();
        // The +1 terms are there because QRect's right() and bottom() are inclusive.
        at = QPoint(panel.right() + 1 - width(), panel.bottom() + 1 + kGapBelowMain);
    }
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    move(at);
}

// Preparing before the base showEvent means the widgets are already laid out and current when the
// dialog first paints.
void ControlPanelForm::showEvent(QShowEvent* event) {
    PrepareShow();
    QDialog::showEvent(event);
}

// The R35 form overrides this to also ask for the page status after this refresh.
void ControlPanelForm::PrepareShow() {
    LayOutTopRow(Rec().colourCapable);
    ShowColorIndicator(Rec().colourMode);
    ShowDensityIndicator(Rec().density);
    m_labelDevice->setText(Session().DeviceLabel());
    m_labelDevice->adjustSize();
}

// The print button's width stands for every top-row button. The colour LED sits 5 pixels left of
// its button, and the density LED 1 pixel right of its button. Each of their labels starts 1 pixel
// past its LED. The print and last labels are centred under their buttons. For example, a 30-wide
// label under a 40-wide button at x 14 goes to x 19.
void ControlPanelForm::LayOutTopRow(bool colourCapable) {
    const int w = m_print->width();
    const TopRow row = TopRowLayout(width(), w, colourCapable);
    const int ledTop = m_geometry.indicatorTop;
    const int labelTop = m_geometry.labelTop;
    auto rightOf = [](const QWidget* widget) { return widget->x() + widget->width() + 1; };

    m_print->move(row.print, kButtonTop);
    m_density->move(row.density, kButtonTop);
    m_last->move(row.last, kButtonTop);

    // Without colour capability the button, its LED and its label are all hidden, and the row is
    // respaced for three buttons.
    m_colour->setVisible(row.colourShown);
    m_colourLed->setVisible(row.colourShown);
    m_labelColour->setVisible(row.colourShown);
    if (row.colourShown) {
        m_colour->move(row.colour, kButtonTop);
        m_colourLed->move(row.colour - 5, ledTop);
        m_labelColour->move(rightOf(m_colourLed), labelTop);
    }
    m_densityLed->move(row.density + 1, ledTop);
    m_labelDensity->move(rightOf(m_densityLed), labelTop);

    // Labels are resized before centring because their text may have changed since construction.
    for (auto [label, left] :
         {std::pair{m_labelPrint, row.print}, std::pair{m_labelLast, row.last}}) {
        label->adjustSize();
        label->move(left + (w - label->width()) / 2, labelTop);
    }
}

// ---------------------------------------------------------------- the session's operations

void ControlPanelForm::ShowColorIndicator(int value) {
    // Only the value 1 lights the lamp; any other value shows it unlit.
    m_colourLed->ShowPicture(value == 1 ? 1 : 0);
}

void ControlPanelForm::ShowDensityIndicator(int value) {
    m_densityLed->ShowPicture(value == 1 ? 1 : 0);
}

int ControlPanelForm::ColourIndicatorValue() const {
    return m_colourLed->PictureIndex();
}

int ControlPanelForm::DensityIndicatorValue() const {
    return m_densityLed->PictureIndex();
}

// Any nonzero index is normalised to 1, the allowed glyph, and 0 gives the greyed one.
void ControlPanelForm::SetColorGlyph(int index) {
    m_colourGlyph = index == 0 ? 0 : 1;
    m_colour->setIcon(ColourButtonGlyph(m_colourGlyph));
}

// Prohibiting colour also forces the colour indicator to unlit, whatever the record says.
void ControlPanelForm::SetColourAllowed(bool allowed) {
    m_colourAllowed = allowed;
    SetColorGlyph(allowed ? 1 : 0);
    if (!allowed) ShowColorIndicator(0);
}

// A value of 0 means colour is allowed. The change is applied only when the session's current
// model matches this panel's family: R35 for the R35 form and R30 for any other family.
void ControlPanelForm::FollowColourProhibition(int value) {
    const device::Model model = Rec().CurrentModel();
    const bool mine = m_family == protocol::ModelFamily::R35 ? model == device::Model::R35
                                                             : model == device::Model::R30;
    if (mine) SetColourAllowed(value == 0);
}

// The base panel has no page display; the R35 form overrides this and BlinkPage.
void ControlPanelForm::ShowPage(int) {}

void ControlPanelForm::BlinkPage(int) {}

// ---------------------------------------------------------------- sequences

bool ControlPanelForm::RequireConnected() {
    if (Session().Connected()) return true;
    const settings::AppConfig& c = Config();
    m_context.dialogs->Message(Text(c.MsgNotUsbConnect), Text(c.MsgConfirmation),
                               platform::Icon::None, this);
    return false;
}

// m_printArmed is cleared while Print runs, so a second click arriving meanwhile is ignored by the
// click lambda. It is set again when Print returns.
void ControlPanelForm::PrintSequence() {
    if (!RequireConnected()) return;
    m_printArmed = false;
    m_commands.Print(m_family);
    m_printArmed = true;
}

// m_colourRunning marks the colour key as in progress for the duration of SettingKey.
void ControlPanelForm::ColourSequence() {
    if (!RequireConnected()) return;
    m_colourRunning = true;
    m_commands.SettingKey(m_family, BoardKey::Color, protocol::ToByte(protocol::Code::ColorMode));
    m_colourRunning = false;
}

// The same guard as printing, applied to the density key.
void ControlPanelForm::DensitySequence() {
    if (!RequireConnected()) return;
    m_densityArmed = false;
    m_commands.SettingKey(m_family, BoardKey::Density, protocol::ToByte(protocol::Code::Density));
    m_densityArmed = true;
}

// ---------------------------------------------------------------- dragging by the caption

bool ControlPanelForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_caption) return QDialog::eventFilter(watched, event);
    // Only the mouse events below are QMouseEvents; the caption gets paint and other events too.
    const auto mouse = [event] { return static_cast<QMouseEvent*>(event); };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Presses with any button other than the left one fall through to the base filter.
            if (mouse()->button() != Qt::LeftButton) break;
            // The window manager moves the window where it can; elsewhere follow the mouse.
            if (windowHandle() && windowHandle()->startSystemMove()) return true;
            m_dragging = true;
            // The offset between the cursor and the window's origin is kept, so the window does
            // not jump under the cursor. For example, a press at global (500, 300) on a window at
            // (450, 290) gives (50, 10). Moving the cursor to (520, 310) then places the window at
            // (470, 300).
            m_dragOffset = mouse()->globalPosition().toPoint() - pos();
            return true;
        case QEvent::MouseMove:
            // After a system move, m_dragging stays false, so the window manager's own tracking is
            // left alone.
            if (!m_dragging) break;
            move(mouse()->globalPosition().toPoint() - m_dragOffset);
            return true;
        case QEvent::MouseButtonRelease:
            // A release is consumed only when it ends a manual drag.
            if (!m_dragging) break;
            m_dragging = false;
            return true;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace deskmate::panels
