#pragma once
// Every window of the application, created once in the start-up order and kept until the end:
// the main panel, the settings window (whose creation posts UM_START), the
// control panels, the model selection, the full-screen window, the marker manager, the compose
// question, the image window, the PDF progress dialog, the header/footer designer and its text
// dialog. This is where the session's signal groups meet the windows.

#include <memory>

#include "client/TransportApi.h"
#include "hfwindow/TDlgString.h"
#include "hfwindow/TFormHF.h"
#include "imagewin/TFormProgress.h"
#include "imagewin/TfrmImg.h"
#include "main/ControlPanelWindow.h"
#include "main/DesignerWindowHost.h"
#include "main/ImageWindowHost.h"
#include "main/MarkerWindows.h"
#include "main/SheetSource.h"
#include "main/TFormMain.h"
#include "main/TFormModelSelect.h"
#include "main/TfrmMsg.h"
#include "panels/TFormCtrlR30.h"
#include "panels/TFormCtrlR35.h"
#include "projector/TfrmFull.h"
#include "projector/TfrmMakerManager.h"
#include "settings/TFormSettings.h"

namespace deskmate::platform {
class Dialogs;
}

namespace deskmate::main {

class AllPagesScanHost;
class ApplicationScanHost;

// The name of the launcher (share/applications/<name>.desktop, installed from packaging/) the
// windows belong to.
inline constexpr const char* kDesktopFileName = "com.vantor.Deskmate";
// Names, version, icon and launcher of the application; before any window is created.
void ApplyApplicationIdentity(const QString& version);

class ApplicationWindows {
  public:
    // Reads nothing itself: the configuration record must be loaded before.
    ApplicationWindows(client::TransportApi transport, platform::Dialogs& dialogs);
    ~ApplicationWindows();

    TFormMain& Main() { return *m_main; }
    settings::TFormSettings& Settings() { return *m_settings; }
    TFormModelSelect& ModelSelect() { return *m_modelSelect; }
    TfrmMsg& FrmMsg() { return *m_frmMsg; }
    imagewin::TfrmImg& Image() { return *m_image; }
    // Where the scan button gets its sheet; without one the button does nothing.
    void SetSheetSource(std::unique_ptr<SheetSource> source);
    // The application's own: TWAIN through our source manager to the board's data source.
    std::unique_ptr<SheetSource> MakeTwainSheetSource();
    hfwindow::TFormHF& Designer() { return *m_designer; }
    hfwindow::TDlgString& TextDialog() { return *m_textDialog; }
    MarkerWindows& Markers() { return *m_markers; }
    projector::TfrmFull& FullScreen() { return *m_fullScreen; }
    ImageWindowHost& ImageHost() { return *m_imageHost; }
    // The R-35's all-pages run (null while no sheet source is set).
    AllPagesScanHost* AllPages() { return m_allPagesHost.get(); }
    panels::TFormCtrlR30& R30Panel() { return *m_r30Panel; }
    panels::TFormCtrlR35& R35Panel() { return *m_r35Panel; }
    imagewin::TFormProgress& PdfProgress() { return *m_pdfProgress; }

  private:
    platform::Dialogs& m_dialogs;
    // Connects what the session reports to the windows it concerns, once.
    void WireSession();
    // Gives the image window's save commands the board's name, the shared format, the main
    // panel's buttons and the PDF progress dialog.
    void WireSaving();

    std::unique_ptr<TFormMain> m_main;
    std::unique_ptr<settings::TFormSettings> m_settings;
    std::unique_ptr<panels::TFormCtrlR30> m_r30Panel;
    std::unique_ptr<panels::TFormCtrlR35> m_r35Panel;
    std::unique_ptr<ControlPanelWindow> m_r30Window;
    std::unique_ptr<ControlPanelWindow> m_r35Window;
    std::unique_ptr<TFormModelSelect> m_modelSelect;
    std::unique_ptr<projector::TfrmFull> m_fullScreen;
    std::unique_ptr<projector::TfrmMakerManager> m_markerManager;
    std::unique_ptr<MarkerWindows> m_markers;
    std::unique_ptr<TfrmMsg> m_frmMsg;
    std::unique_ptr<imagewin::TfrmImg> m_image;
    std::unique_ptr<ImageWindowHost> m_imageHost;
    std::unique_ptr<imagewin::TFormProgress> m_pdfProgress;
    std::unique_ptr<hfwindow::TFormHF> m_designer;
    std::unique_ptr<DesignerWindowHost> m_designerHost;
    std::unique_ptr<hfwindow::TDlgString> m_textDialog;
    // Declared last: the scan host refers to the windows above.
    std::unique_ptr<SheetSource> m_sheetSource;
    std::unique_ptr<ApplicationScanHost> m_scanHost;
    std::unique_ptr<AllPagesScanHost> m_allPagesHost;
};

}  // namespace deskmate::main
