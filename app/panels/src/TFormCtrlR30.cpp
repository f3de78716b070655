/*
 * The R30 panel: the shared control panel with a feed button as its last top-row button. It also
 * keeps named public pointers to each shared child under the names of its form's controls.
 */
#include "panels/TFormCtrlR30.h"

#include <QLabel>
#include <QToolButton>

#include "panels/PanelGlyphs.h"
#include "settings/AppConfig.h"

namespace deskmate::panels {

namespace {

constexpr ControlPanelForm::ControlNames kNames{
    "FormCtrlR30",     "LabelCtrlPanelR30", "SpBtPrintR30",   "SpBtColorR30",  "SpBtDensityR30",
    "SpBtFeedR30",     "ImColorLEDR30",     "ImDensLEDR30",   "LabelPrintR30", "LabelColorR30",
    "LabelDensityR30", "LabelFeedR30",      "LabelDeviceR30", "SpBtCloseR30"};

}  // namespace

TFormCtrlR30::TFormCtrlR30(PanelContext context, QWidget* parent)
    : ControlPanelForm(
          std::move(context), protocol::ModelFamily::R30, kNames,
          {.height = kHeight, .indicatorTop = 68, .labelTop = 71, .deviceLabel = QPoint(5, 93)},
          parent) {
    const settings::AppConfig& c = settings::Config();
    // m_last and m_labelLast must be set here because LayOutTopRow moves them on every show; the x
    // of 181 is provisional.
    m_last = MakeButton(kNames.last, FeedGlyph(), kButtonSize, c.SpBtFeedHint);
    m_last->move(181, kButtonTop);
    m_labelLast = MakeLabel(kNames.labelLast, c.LabelFeedCaption);
    connect(m_last, &QToolButton::clicked, this, &TFormCtrlR30::SpBtFeedR30Click);

    Image1 = m_image1;
    ImMiniIcon = m_miniIcon;
    LabelCtrlPanelR30 = m_caption;
    SpBtPrintR30 = m_print;
    SpBtColorR30 = m_colour;
    SpBtDensityR30 = m_density;
    SpBtFeedR30 = m_last;
    ImColorLEDR30 = m_colourLed;
    ImDensLEDR30 = m_densityLed;
    LabelPrintR30 = m_labelPrint;
    LabelColorR30 = m_labelColour;
    LabelDensityR30 = m_labelDensity;
    LabelFeedR30 = m_labelLast;
    LabelDeviceR30 = m_labelDevice;
    SpBtCloseR30 = m_close;
}

// Sends the feed key through KeyAfterBusy after the usual connection check.
void TFormCtrlR30::SpBtFeedR30Click() {
    if (!RequireConnected()) return;
    Commands().KeyAfterBusy(Family(), protocol::BoardKey::Feed);
}

}  // namespace deskmate::panels
