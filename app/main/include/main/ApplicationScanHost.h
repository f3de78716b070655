/*
 * Serves as the scan sequence's host by handing each step to the application's objects. It holds
 * them as references, so the main panel, image window, image host, message form, dialogs service
 * and sheet source must all outlive it. Besides those references, its only state is the received
 * sheet it keeps itself.
 */
#pragma once
// The scan sequence's steps done by the application's pieces: the main panel and its session,
// the image window, the compose question, the dialogs service and the sheet source.

#include <functional>

#include "main/SheetSource.h"
#include "scan/ScanSequence.h"

// QWidget is only held through a pointer, so a forward declaration is enough.
class QWidget;

namespace deskmate::platform {
class Dialogs;
}
namespace deskmate::imagewin {
class TfrmImg;
}

namespace deskmate::main {

class ImageWindow;
class TFormMain;
class TfrmMsg;

class ApplicationScanHost final : public scan::ScanHost {
  public:
    ApplicationScanHost(TFormMain& main, imagewin::TfrmImg& image, ImageWindow& imageHost,
                        TfrmMsg& frmMsg, QWidget* fullScreen, platform::Dialogs& dialogs,
                        SheetSource& source);

    // Runs one scan (the scan button's sequence).
    void RunScan();

    // Each override is a step that scan::ScanSequence calls, and the sequence, not this class,
    // decides their order.
    void StopTimers() override;
    void RestartScreenKeeper() override;
    void RestartPanelPoll() override;
    void EnableButtons(bool on) override;
    void ProgressToMinimum() override;
    void ProgressToMaximum() override;
    bool ImageWindowVisible() override;
    bool ImageUnsaved() override;
    bool ConfirmDiscardImage() override;
    scan::ComposeAnswer AskCompose() override;
    void SetProjectionMode(bool on) override;
    bool CaptureProjector() override;
    void ShowPanelAfterFailedCapture() override;
    void ReleaseLink() override;
    bool ReopenLink() override;
    int InitialiseTwain() override;
    int Acquire() override;
    bool ReceptionPending() override;
    void CloseFullScreen() override;
    void Show(scan::ScanMessage message) override;
    void CloseApplication() override;
    void RedisplayImage() override;
    bool WaitForConnection() override;
    void PostBoardGone() override;
    void PrepareDisplay(bool cleanUp) override;
    void SetupWindow(bool projection) override;
    int FindMarkers() override;
    void ShowSheet() override;

  private:
    TFormMain& m_main;
    imagewin::TfrmImg& m_image;
    ImageWindow& m_imageHost;
    TfrmMsg& m_frmMsg;
    // This is a plain pointer, unlike the other members, which are references.
    QWidget* m_fullScreen;
    platform::Dialogs& m_dialogs;
    SheetSource& m_source;
    // This is the one member that is owned by value rather than referenced.
    imagewin::ReceivedSheet m_sheet;
};

}  // namespace deskmate::main
