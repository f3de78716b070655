/*
 * The R35 panel: the shared control panel with a stop button as its last top-row button. It adds a
 * page display, previous, next and screen buttons, and a blinking mark over the display.
 * PrepareShow also asks the session for the page status. ShowPageStatus shows the current page
 * and, while the page is moving, blinks the mark once over the destination. Each half of a blink
 * waits through the session's waiter instead of a timer, so the wait can end once the record says
 * the page has stopped moving.
 */
#include "panels/TFormCtrlR35.h"

#include <QLabel>
#include <QToolButton>
#include <array>
#include <chrono>

#include "device/DeviceSession.h"
#include "panels/PanelGlyphs.h"
#include "panels/PictureBox.h"
#include "settings/AppConfig.h"

namespace deskmate::panels {

namespace {

constexpr ControlPanelForm::ControlNames kNames{
    "FormCtrlR35",     "LabelCtrlPanelR35", "SpBtPrintR35",   "SpBtColorR35",  "SpBtDensityR35",
    "SpBtStopR35",     "ImColorLEDR35",     "ImDensLEDR35",   "LabelPrintR35", "LabelColorR35",
    "LabelDensityR35", "LabelStopR35",      "LabelDeviceR35", "SpBtCloseR35"};

constexpr int kMarkSize = 12;
// Where the mark sits over pages 1 to 5 (the fifth is the projection screen).
constexpr std::array<int, 5> kMarkLeft{27, 49, 71, 93, 192};
// One full blink, shown and then hidden, lasts at most twice this, 240 milliseconds.
constexpr std::chrono::milliseconds kHalfBlink{120};

}  // namespace

TFormCtrlR35::TFormCtrlR35(PanelContext context, QWidget* parent)
    : ControlPanelForm(
          std::move(context), protocol::ModelFamily::R35, kNames,
          {.height = kHeight, .indicatorTop = 65, .labelTop = 68, .deviceLabel = QPoint(5, 168)},
          parent) {
    const settings::AppConfig& c = settings::Config();
    m_last = MakeButton(kNames.last, StopGlyph(), kButtonSize, c.SpBtStopHint);
    m_last->move(181, kButtonTop);
    m_labelLast = MakeLabel(kNames.labelLast, c.LabelStopCaption);
    connect(m_last, &QToolButton::clicked, this, &TFormCtrlR35::SpBtStopR35Click);

    ImPageLEDR35 = new PictureBox(this);
    ImPageLEDR35->setObjectName(QStringLiteral("ImPageLEDR35"));
    // The display starts on page 1.
    ImPageLEDR35->SetPictureList(&PagePicture, 1);
    ImPageLEDR35->setGeometry(25, 91, 181, 28);

    SpBtPagePrevR35 =
        MakeButton("SpBtPagePrevR35", PagePrevGlyph(), kButtonSize, c.SpBtPagePrevHint);
    SpBtPagePrevR35->move(24, 121);
    SpBtPageNextR35 =
        MakeButton("SpBtPageNextR35", PageNextGlyph(), kButtonSize, c.SpBtPageNextHint);
    SpBtPageNextR35->move(69, 121);
    SpBtScreenR35 = MakeButton("SpBtScreenR35", ScreenGlyph(), kButtonSize, c.SpBtScreenHint);
    SpBtScreenR35->move(178, 121);
    connect(SpBtPagePrevR35, &QToolButton::clicked, this, &TFormCtrlR35::SpBtPagePrevR35Click);
    connect(SpBtPageNextR35, &QToolButton::clicked, this, &TFormCtrlR35::SpBtPageNextR35Click);
    connect(SpBtScreenR35, &QToolButton::clicked, this, &TFormCtrlR35::SpBtScreenR35Click);

    // The mark stays hidden except during BlinkPage.
    imBlinkLED = new PictureBox(this);
    imBlinkLED->setObjectName(QStringLiteral("imBlinkLED"));
    imBlinkLED->SetPicture(BlinkMarkPicture());
    imBlinkLED->setGeometry(kMarkLeft[0], kMarkTop, kMarkSize, kMarkSize);
    imBlinkLED->hide();

    Image1 = m_image1;
    ImMiniIcon = m_miniIcon;
    LabelCtrlPanelR35 = m_caption;
    SpBtPrintR35 = m_print;
    SpBtColorR35 = m_colour;
    SpBtDensityR35 = m_density;
    SpBtStopR35 = m_last;
    ImColorLEDR35 = m_colourLed;
    ImDensLEDR35 = m_densityLed;
    LabelPrintR35 = m_labelPrint;
    LabelColorR35 = m_labelColour;
    LabelDensityR35 = m_labelDensity;
    LabelStopR35 = m_labelLast;
    LabelDeviceR35 = m_labelDevice;
    SpBtCloseR35 = m_close;
    // The device label and the close button above the page display's mark.
    m_labelDevice->raise();
    m_close->raise();
}

void TFormCtrlR35::PrepareShow() {
    ControlPanelForm::PrepareShow();
    Session().AskPageStatus();
}

void TFormCtrlR35::ShowPage(int page) {
    // Any page from 0 to below kPagePictureCount is shown as given; anything else falls back to
    // page 1. For example, 7 shows page 1 and 0 lights no lamp.
    ImPageLEDR35->ShowPicture(page >= 0 && page < kPagePictureCount ? page : 1);
}

void TFormCtrlR35::ShowPageStatus(int current, int destination, bool moving) {
    ShowPage(current);
    // The mark blinks only while the page is moving.
    if (moving) BlinkPage(destination);
}

int TFormCtrlR35::PageShown() const {
    return ImPageLEDR35->PictureIndex();
}

// A page outside 1 to 5 leaves the mark where it was but still blinks it. Each half passes Pumping
// a 120 ms span and a predicate that turns true once the record's pageMoving clears. The record is
// taken by reference, so the predicate sees updates made during the wait. The mark always ends
// hidden.
void TFormCtrlR35::BlinkPage(int page) {
    if (page >= 1 && page <= static_cast<int>(kMarkLeft.size())) {
        imBlinkLED->move(kMarkLeft[static_cast<std::size_t>(page - 1)], kMarkTop);
    }
    auto halfBlink = [this] {
        const device::SessionRecord& record = Rec();
        Session().Waiter().Pumping(kHalfBlink, [&record] { return !record.pageMoving; });
    };
    imBlinkLED->show();
    halfBlink();
    imBlinkLED->hide();
    halfBlink();
}

// Stop goes through StopUnlessBusy after the connection check.
void TFormCtrlR35::SpBtStopR35Click() {
    if (!RequireConnected()) return;
    Commands().StopUnlessBusy();
}

// The three page buttons share this connection check and differ only in the key they send.
void TFormCtrlR35::PageKey(protocol::BoardKey key) {
    if (!RequireConnected()) return;
    Commands().PageKey(key);
}

void TFormCtrlR35::SpBtPagePrevR35Click() {
    PageKey(protocol::BoardKey::PageBack);
}

void TFormCtrlR35::SpBtPageNextR35Click() {
    PageKey(protocol::BoardKey::PageForward);
}

void TFormCtrlR35::SpBtScreenR35Click() {
    PageKey(protocol::BoardKey::Screen);
}

}  // namespace deskmate::panels
