#pragma once
// What the device session asks of the windows. The main window implements it; every call is
// made on the GUI thread. The defaults do nothing, so a window that has no part in a call (or a
// test) need not implement it.

#include <QString>

#include "device/SessionRecord.h"

namespace deskmate::device {

class SessionHost {
  public:
    virtual ~SessionHost() = default;

    // --- start and end
    // At the start message: hide the settings window's device page, route minimise and close of
    // the system menu.
    virtual void OnStart() {}
    // Makes the tray icon visible; false while the desktop offers no tray (yet).
    virtual bool ShowTrayIcon() { return true; }
    // The desktop has no tray: keep the panel reachable as a normal window instead.
    virtual void UseWithoutTray() {}
    // The closing flag is set: close the main window for good (the application ends).
    virtual void CloseMainWindow() {}

    // --- panel
    // Connects / disconnects the panel's button handlers and enables / disables the tray exit.
    virtual void PanelButtons(bool /*on*/) {}
    // Clears the settings items and lays the settings window and the panel out for `model`.
    virtual void ApplyLayout(Model /*model*/) {}
    virtual void SetDeviceLabel(const QString& /*label*/) {}
    // Identification done: tray show item on, device page visible and active, tray restored,
    // panel shown.
    virtual void ShowPanelIdentified() {}
    // A second start asked for the panel: restore the tray icon, show the panel (when `connected`
    // or when there is no tray to reach it from).
    virtual void ShowPanelRequested(bool /*connected*/) {}
    // Switches the T-30 markers off if they are on.
    virtual void MarkersOff() {}
    virtual void ColourChanged(int /*value*/) {}
    virtual void DensityChanged(int /*value*/) {}
    // Colour controls follow the prohibition value (1 or 2 disable colour, 0 enables it).
    virtual void ColourProhibition(int /*value*/) {}
    // show the current page, blinking the destination while the sheet moves.
    virtual void ShowPage(int /*current*/, int /*destination*/, bool /*moving*/) {}

    // --- board gone
    // The settings window leaves its device page (moving to the next page if it was on it), hides
    // it and enables its close button; the tray exit item is enabled.
    virtual void BoardGoneSettings() {}
    // When neither the settings window, the designer nor the image window is visible: close the
    // control panels, hide the panel and minimise to the tray. Then the panel stops being topmost.
    virtual void HidePanelIfAlone() {}

    // --- settings window
    virtual void SettingsCloseEnabled() {}
    // The firmware page after an attach: Update enabled and bar reset when a file is chosen.
    virtual void RefreshFirmwarePage() {}
    virtual void ShowUpdateMode() {}
    // The header/footer transfer button follows the board state: `ready` enables it when a
    // file is chosen, otherwise it is disabled.
    virtual void HeaderFooterTransferButton(bool /*ready*/) {}
    virtual void BoardDateTime(int /*year*/, int /*month*/, int /*day*/, int /*hour*/,
                               int /*minute*/) {}
    // Firmware update progress from the board (code 28). At step 3 with 100 the host shows the
    // completion text and enables close, update and exit.
    virtual void FirmwareProgress(int /*step*/, int /*percent*/) {}
    virtual void FirmwareBar(int /*percent*/) {}
    virtual void HeaderFooterBar(int /*percent*/) {}
    virtual void ShippingValue(int /*value*/) {}
    virtual void CertificationStatus(bool /*enabled*/) {}
    virtual void FactoryFlag(bool /*set*/) {}
    virtual bool ConfirmationRunActive() { return false; }
    // Close and Update of the settings window and the tray exit item.
    virtual void EnableCloseUpdateExit() {}
    virtual void BlockResult(int /*result*/) {}
    virtual void CompareSecurityReadback() {}
    // The settings page's Set, run again by the settings retry timer.
    virtual void RunSettingsApply() {}

    // --- timers
    virtual void ClockTick() {}
    virtual void PanelKeeperTick() {}
};

}  // namespace deskmate::device
