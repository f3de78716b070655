#pragma once
// The control panel of the R-35 (233 x 186): print, colour, density and stop in the top row,
// the page display with its blinking mark, page back, page forward and screen below.

#include "panels/ControlPanelForm.h"

namespace deskmate::panels {

class TFormCtrlR35 : public ControlPanelForm {
    Q_OBJECT
  public:
    static constexpr int kHeight = 186;
    static constexpr int kMarkTop = 104;

    explicit TFormCtrlR35(PanelContext context, QWidget* parent = nullptr);

    // The page display shows page picture `page`; a page outside 0 to 5 shows picture 1.
    void ShowPage(int page) override;
    // One blink of the mark over page `page` (1 to 5; other values leave the mark where it is):
    // shown up to 120 ms, hidden up to 120 ms, each cut short once the sheet stops moving. The
    // session calls it once per status reply while the sheet moves.
    void BlinkPage(int page) override;
    int PageShown() const;
    // The session's page status: the current page shown, and while the sheet moves one blink
    // over the destination.
    void ShowPageStatus(int current, int destination, bool moving);

    void SpBtPrintR35Click() { PrintSequence(); }
    void SpBtColorR35Click() { ColourSequence(); }
    void SpBtDensityR35Click() { DensitySequence(); }
    // Stop: nothing while the board is busy, otherwise the stop key.
    void SpBtStopR35Click();
    void SpBtPagePrevR35Click();
    void SpBtPageNextR35Click();
    void SpBtScreenR35Click();

    PictureBox* Image1 = nullptr;
    PictureBox* ImMiniIcon = nullptr;
    QLabel* LabelCtrlPanelR35 = nullptr;
    QToolButton* SpBtPrintR35 = nullptr;
    QToolButton* SpBtColorR35 = nullptr;
    QToolButton* SpBtDensityR35 = nullptr;
    QToolButton* SpBtStopR35 = nullptr;
    PictureBox* ImColorLEDR35 = nullptr;
    PictureBox* ImDensLEDR35 = nullptr;
    QLabel* LabelPrintR35 = nullptr;
    QLabel* LabelColorR35 = nullptr;
    QLabel* LabelDensityR35 = nullptr;
    QLabel* LabelStopR35 = nullptr;
    PictureBox* ImPageLEDR35 = nullptr;
    QToolButton* SpBtPagePrevR35 = nullptr;
    QToolButton* SpBtPageNextR35 = nullptr;
    QToolButton* SpBtScreenR35 = nullptr;
    PictureBox* imBlinkLED = nullptr;
    QLabel* LabelDeviceR35 = nullptr;
    QToolButton* SpBtCloseR35 = nullptr;

  protected:
    // Also asks the main panel for the page status, so the display is right at once.
    void PrepareShow() override;

  private:
    // Page back, page forward, screen: the key after a busy board was stopped, then the status,
    // so that the session follows the sheet to its destination page.
    void PageKey(protocol::BoardKey key);
};

}  // namespace deskmate::panels
