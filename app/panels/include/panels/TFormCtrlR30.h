#pragma once
// The control panel of the R-30 series (233 x 108): print, colour, density and sheet feed.

#include "panels/ControlPanelForm.h"

namespace deskmate::panels {

class TFormCtrlR30 : public ControlPanelForm {
    Q_OBJECT
  public:
    static constexpr int kHeight = 108;

    explicit TFormCtrlR30(PanelContext context, QWidget* parent = nullptr);

    void SpBtPrintR30Click() { PrintSequence(); }
    void SpBtColorR30Click() { ColourSequence(); }
    void SpBtDensityR30Click() { DensitySequence(); }
    // Feed: a busy board is stopped and waited for, then the feed key goes out.
    void SpBtFeedR30Click();

    PictureBox* Image1 = nullptr;
    PictureBox* ImMiniIcon = nullptr;
    QLabel* LabelCtrlPanelR30 = nullptr;
    QToolButton* SpBtPrintR30 = nullptr;
    QToolButton* SpBtColorR30 = nullptr;
    QToolButton* SpBtDensityR30 = nullptr;
    QToolButton* SpBtFeedR30 = nullptr;
    PictureBox* ImColorLEDR30 = nullptr;
    PictureBox* ImDensLEDR30 = nullptr;
    QLabel* LabelPrintR30 = nullptr;
    QLabel* LabelColorR30 = nullptr;
    QLabel* LabelDensityR30 = nullptr;
    QLabel* LabelFeedR30 = nullptr;
    QLabel* LabelDeviceR30 = nullptr;
    QToolButton* SpBtCloseR30 = nullptr;
};

}  // namespace deskmate::panels
