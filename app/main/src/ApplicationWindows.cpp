/*
 * Builds every window of the application around the main panel and its device session, then wires
 * them together. The constructor creates the main window first, because the settings window, the
 * control panels and the model selection all take its session. It then gives the main window the
 * set of windows, connects saving and the session's reports, and installs the TWAIN sheet source.
 * SetSheetSource rebuilds both scan hosts over the source it is given and gives the main window
 * callbacks that run them. The lambdas capture raw pointers and references into objects owned
 * here, and the destructor closes the link before any owned window is destroyed.
 */
#include "main/ApplicationWindows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "hfedit/ShippedFonts.h"
#include "imagewin/SaveCommands.h"
#include "main/AllPagesScanHost.h"
#include "main/ApplicationScanHost.h"
#include "main/Glyphs.h"
#include "main/TwainSheetSource.h"
#include "settings/FirmwarePage.h"
#include "settings/HeaderFooterPage.h"
#include "settings/QcPage.h"

namespace deskmate::main {

// Sets the names, version, desktop file name and icon that Qt reports for the application; the
// icon is the connected tray glyph.
void ApplyApplicationIdentity(const QString& version) {
    QApplication::setApplicationName(QStringLiteral("VANTOR DESKMATE"));
    QApplication::setApplicationDisplayName(QStringLiteral("VANTOR DESKMATE"));
    QApplication::setApplicationVersion(version);
    // Ties the windows to their launcher on the desktop's task list (a class without spaces).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QApplication::setWindowIcon(ApplicationIcon());
}

ApplicationWindows::ApplicationWindows(client::TransportApi transport, platform::Dialogs& dialogs)
    : m_dialogs(dialogs) {
    // Created first, because every later window reaches the session through it.
    m_main = std::make_unique<TFormMain>(transport, dialogs);
    m_settings =
        std::make_unique<settings::TFormSettings>(m_main->Session(), dialogs, m_main.get());
    // Both control panels share one context holding the session, the dialogs and the main window.
    const panels::PanelContext panelContext{&m_main->Session(), &dialogs, m_main.get()};
    m_r30Panel = std::make_unique<panels::TFormCtrlR30>(panelContext);
    m_r35Panel = std::make_unique<panels::TFormCtrlR35>(panelContext);
    // Each panel form gets its own ControlPanelWindow. The window set holds these wrappers, while
    // WireSession connects signals straight to the forms.
    m_r30Window = std::make_unique<ControlPanelWindow>(*m_r30Panel);
    m_r35Window = std::make_unique<ControlPanelWindow>(*m_r35Panel);
    m_modelSelect = std::make_unique<TFormModelSelect>(m_main->Session(), *m_settings);
    m_fullScreen = std::make_unique<projector::TfrmFull>();
    m_markerManager = std::make_unique<projector::TfrmMakerManager>();
    m_markers = std::make_unique<MarkerWindows>(*m_markerManager);
    m_frmMsg = std::make_unique<TfrmMsg>();
    m_image = std::make_unique<imagewin::TfrmImg>(dialogs);
    m_imageHost = std::make_unique<ImageWindowHost>(*m_image);
    // The image window is given the full-screen window, which is owned here.
    m_image->SetFullScreenWindow(m_fullScreen.get());
    m_pdfProgress = std::make_unique<imagewin::TFormProgress>();
    m_designer = std::make_unique<hfwindow::TFormHF>(dialogs);
    m_designerHost = std::make_unique<DesignerWindowHost>(*m_designer);
    // The text dialog comes after the designer and lives as long (its fonts stay registered).
    m_textDialog = std::make_unique<hfwindow::TDlgString>(
        dialogs, hfedit::ShippedFonts::DefaultFolder(), m_designer.get());
    m_designer->SetTextDialog(m_textDialog.get());

    // The set is filled from get(), so ownership of every window stays with this object.
    AppWindowSet set;
    set.settings = m_settings.get();
    set.r30Panel = m_r30Window.get();
    set.r35Panel = m_r35Window.get();
    set.modelSelect = m_modelSelect.get();
    set.fullScreen = m_fullScreen.get();
    set.markers = m_markers.get();
    set.frmMsg = m_frmMsg.get();
    set.image = m_imageHost.get();
    set.pdfProgress = m_pdfProgress.get();
    set.designer = m_designerHost.get();
    set.textDialog = m_textDialog.get();
    m_main->SetWindows(set);
    WireSaving();
    WireSession();
    // The sheet source is installed last, after saving and the session have been wired.
    SetSheetSource(MakeTwainSheetSource());
}

std::unique_ptr<SheetSource> ApplicationWindows::MakeTwainSheetSource() {
    const device::SessionRecord& record = m_main->Session().View();
    imagewin::TfrmImg* image = m_image.get();
    // The lambda reads the record by reference and the image window through a pointer each time it
    // is called. The settings therefore reflect the current header/footer, resolution and
    // projection choices, not the values at construction.
    return std::make_unique<TwainSheetSource>([&record, image] {
        image::ReceptionSettings settings;
        settings.t30 = record.isT30;
        settings.headerFooter = image->HeaderFooter();
        settings.resolution = image->Resolution();
        settings.projection = image->Projection();
        // The capture-bands reply: header height first, footer height third.
        settings.headerHeight = record.captureBands[0];
        settings.footerHeight = record.captureBands[2];
        return settings;
    });
}

// Both callbacks and hosts are cleared before the old source is replaced, since each host refers
// to it; a null source then leaves scanning unwired.
void ApplicationWindows::SetSheetSource(std::unique_ptr<SheetSource> source) {
    m_main->SetScanSequence(nullptr);
    m_main->SetAllPagesScan(nullptr);
    m_scanHost.reset();
    m_allPagesHost.reset();
    m_sheetSource = std::move(source);
    if (!m_sheetSource) return;
    m_scanHost = std::make_unique<ApplicationScanHost>(
        *m_main, *m_image, *m_imageHost, *m_frmMsg, m_fullScreen.get(), m_dialogs, *m_sheetSource);
    // The callbacks hold raw host pointers, which stay valid until the next SetSheetSource resets
    // the hosts.
    m_main->SetScanSequence([host = m_scanHost.get()] { host->RunScan(); });
    m_allPagesHost =
        std::make_unique<AllPagesScanHost>(*m_main, *m_image, m_dialogs, *m_sheetSource);
    m_main->SetAllPagesScan([host = m_allPagesHost.get()] { host->Run(); });
}

void ApplicationWindows::WireSaving() {
    device::DeviceSession& session = m_main->Session();
    const device::SessionRecord& record = session.View();
    TFormMain* main = m_main.get();
    imagewin::SaveHost host;
    // The model name is read from the record at call time, not copied here.
    host.modelName = [&record] { return record.ModelName(); };
    // The shared format is the session's save type: the board's file-type setting writes it
    // when it reports, the save dialog when the user picks a type.
    host.sharedFormat = [&record] {
        // Any save type other than PNG or PDF maps to JPEG, including one the board has not
        // reported yet. The setter maps back the same way, so choosing JPEG stores kSaveTypeJpeg.
        const std::int16_t type = record.saveType;
        return type == device::kSaveTypePng   ? imaging::ImageFileFormat::Png
               : type == device::kSaveTypePdf ? imaging::ImageFileFormat::Pdf
                                              : imaging::ImageFileFormat::Jpeg;
    };
    host.setSharedFormat = [&session](imaging::ImageFileFormat format) {
        session.SetSaveType(format == imaging::ImageFileFormat::Png   ? device::kSaveTypePng
                            : format == imaging::ImageFileFormat::Pdf ? device::kSaveTypePdf
                                                                      : device::kSaveTypeJpeg);
    };
    host.panelButtons = [main](bool on) { main->PanelButtons(on); };
    m_image->Saving().SetHost(std::move(host));
    // The PDF progress form is owned here, and the saving commands only receive a pointer to it.
    m_image->Saving().SetProgressForm(m_pdfProgress.get());
}

// Each connection uses its receiver as the context object, so Qt drops the connection if that
// receiver is destroyed first.
void ApplicationWindows::WireSession() {
    device::DeviceSession& session = m_main->Session();
    TFormMain* main = m_main.get();
    settings::TFormSettings* settings = m_settings.get();
    panels::TFormCtrlR30* r30 = m_r30Panel.get();
    panels::TFormCtrlR35* r35 = m_r35Panel.get();
    // Where several windows take one report, the order below is the order they see it in.

    session.SetTrayIconShow([main] { return main->ShowTrayIcon(); });

    const device::LinkSignals& link = session.Link();
    // The full-screen window is up: the panel goes back on top of it.
    QObject::connect(m_fullScreen.get(), &projector::TfrmFull::Shown, main,
                     [main] { main->SetTopmost(true); });

    // When the link starts, the settings window's TabSetting page is hidden before the main window
    // starts watching for the board.
    QObject::connect(&link, &device::LinkSignals::Started, settings,
                     [settings] { settings->SetPageVisible(settings->TabSetting, false); });
    QObject::connect(&link, &device::LinkSignals::Started, main, &TFormMain::WatchForBoard);
    QObject::connect(&link, &device::LinkSignals::NoTray, main, &TFormMain::UseWithoutTray);
    QObject::connect(&link, &device::LinkSignals::Ended, main, &TFormMain::CloseMainWindow);
    QObject::connect(&link, &device::LinkSignals::Attached, settings->firmwarePage,
                     &settings::FirmwarePage::BoardAttached);
    // A board that is gone reaches the main window first, and then the settings window, which
    // leaves its device page as it also does for Lent.
    QObject::connect(&link, &device::LinkSignals::Gone, main, &TFormMain::BoardGone);
    QObject::connect(&link, &device::LinkSignals::Lent, main, &TFormMain::ShowBoardLent);
    QObject::connect(&link, &device::LinkSignals::Lent, settings,
                     &settings::TFormSettings::LeaveDevicePage);
    QObject::connect(&link, &device::LinkSignals::Gone, settings,
                     &settings::TFormSettings::LeaveDevicePage);
    QObject::connect(&link, &device::LinkSignals::WriteFailed, settings,
                     &settings::TFormSettings::EnableClose);

    const device::PanelSignals& panel = session.Panel();
    QObject::connect(&panel, &device::PanelSignals::ButtonsEnabled, main, &TFormMain::PanelButtons);
    // Identified carries both model and label: the main window takes only the label, the settings
    // window only the model.
    QObject::connect(&panel, &device::PanelSignals::Identified, main,
                     [main](device::Model, const QString& label) { main->SetDeviceLabel(label); });
    QObject::connect(
        &panel, &device::PanelSignals::Identified, settings,
        [settings](device::Model model, const QString&) { settings->ApplyModelLayout(model); });
    QObject::connect(&panel, &device::PanelSignals::Ready, settings,
                     &settings::TFormSettings::ShowDevicePage);
    QObject::connect(&panel, &device::PanelSignals::Ready, main, &TFormMain::ShowPanelIdentified);
    QObject::connect(&panel, &device::PanelSignals::ShowRequested, main,
                     &TFormMain::ShowPanelRequested);
    QObject::connect(&panel, &device::PanelSignals::MarkersOff, main, &TFormMain::MarkersOff);
    QObject::connect(&panel, &device::PanelSignals::ColourChanged, main, &TFormMain::ShowScanGlyph);
    QObject::connect(&panel, &device::PanelSignals::DensityChanged, r30,
                     &panels::ControlPanelForm::ShowDensityIndicator);
    QObject::connect(&panel, &device::PanelSignals::DensityChanged, r35,
                     &panels::ControlPanelForm::ShowDensityIndicator);
    QObject::connect(&panel, &device::PanelSignals::ColourProhibition, settings,
                     &settings::TFormSettings::FollowColourProhibition);
    // The cast lets one loop connect both forms through their common base, so the colour indicator
    // and the prohibition follow on both panels.
    for (panels::ControlPanelForm* form : {static_cast<panels::ControlPanelForm*>(r30),
                                           static_cast<panels::ControlPanelForm*>(r35)}) {
        QObject::connect(&panel, &device::PanelSignals::ColourChanged, form,
                         &panels::ControlPanelForm::ShowColorIndicator);
        QObject::connect(&panel, &device::PanelSignals::ColourProhibition, form,
                         &panels::ControlPanelForm::FollowColourProhibition);
    }
    // A non-zero prohibition value also redraws the main window's scan glyph; a zero leaves it as
    // it is.
    QObject::connect(&panel, &device::PanelSignals::ColourProhibition, main, [main](int value) {
        if (value != 0) main->ShowScanGlyph();
    });
    QObject::connect(&panel, &device::PanelSignals::PageStatus, r35,
                     &panels::TFormCtrlR35::ShowPageStatus);
    // Only the R-35 has pages to scan in one run; the image window's entry says so otherwise.
    imagewin::TfrmImg* image = m_image.get();
    // The image window's all-pages entry is enabled only when the identified model is the R-35.
    QObject::connect(&panel, &device::PanelSignals::Identified, image,
                     [image](device::Model model, const QString&) {
                         image->SetAllPagesAvailable(model == device::Model::R35);
                     });
    QObject::connect(image, &imagewin::TfrmImg::ScanAllPagesRequested, main,
                     &TFormMain::PopListScanAllPagesClick);
    // The board left, or the model selection was left: the control panels close with the main
    // panel unless a work window keeps it up.
    auto hideIfAlone = [main, r30, r35] {
        // Both control panels hide only when no work window is visible, while the main panel's own
        // hide check runs either way.
        if (!main->AnyWorkWindowVisible()) {
            r30->hide();
            r35->hide();
        }
        main->HidePanelIfAlone();
    };
    // The same lambda serves the board's hide request and leaving the model selection without a
    // choice.
    QObject::connect(&panel, &device::PanelSignals::HideIfAlone, main, hideIfAlone);
    QObject::connect(m_modelSelect.get(), &TFormModelSelect::LeftWithoutChoice, main, hideIfAlone);
    QObject::connect(&panel, &device::PanelSignals::KeeperTick, main, &TFormMain::PanelKeeperTick);

    const device::SettingsSignals& reports = session.SettingsReports();
    QObject::connect(&reports, &device::SettingsSignals::BoardDateTime, settings,
                     &settings::TFormSettings::SetBoardDateTime);
    QObject::connect(&reports, &device::SettingsSignals::ClockTick, settings,
                     &settings::TFormSettings::AdvanceClock);
    // A retry request re-runs the settings window's apply click handler.
    QObject::connect(&reports, &device::SettingsSignals::RetryApply, settings,
                     &settings::TFormSettings::btSettingClick);
    QObject::connect(&reports, &device::SettingsSignals::ServiceAnswered, settings,
                     &settings::TFormSettings::EnableCloseAndUpdate);
    QObject::connect(&reports, &device::SettingsSignals::ServiceAnswered, main,
                     &TFormMain::EnableExitItem);

    const device::FirmwareSignals& firmware = session.Firmware();
    // Update mode reaches three receivers in this order: the settings pages switch, the main
    // window shows the mode, and then the settings window is shown.
    QObject::connect(&firmware, &device::FirmwareSignals::UpdateMode, settings,
                     &settings::TFormSettings::ShowUpdateModePages);
    QObject::connect(&firmware, &device::FirmwareSignals::UpdateMode, main,
                     &TFormMain::ShowUpdateMode);
    QObject::connect(&firmware, &device::FirmwareSignals::UpdateMode, settings,
                     [settings] { settings->show(); });
    QObject::connect(&firmware, &device::FirmwareSignals::Progress, settings->firmwarePage,
                     &settings::FirmwarePage::ShowBoardProgress);
    QObject::connect(&firmware, &device::FirmwareSignals::Bar, settings->firmwarePage,
                     &settings::FirmwarePage::ShowUploadBar);

    const device::TransferSignals& transfers = session.Transfers();
    QObject::connect(&transfers, &device::TransferSignals::HeaderFooterReady,
                     settings->headerFooterPage, &settings::HeaderFooterPage::FollowBoardState);
    QObject::connect(&transfers, &device::TransferSignals::HeaderFooterBar,
                     settings->headerFooterPage, &settings::HeaderFooterPage::ShowUploadBar);
    // New and Edit of the header/footer page open the designer; when it closes with nothing
    // else on screen, the application goes back to the tray.
    hfwindow::TFormHF* designer = m_designer.get();
    // The designer opens either for a new header/footer or with the existing one, depending on the
    // flag the page passes.
    settings->headerFooterPage->SetDesigner(
        [designer](bool editExisting) { designer->OpenDesigner(editExisting); });
    QObject::connect(designer, &hfwindow::TFormHF::Closed, main, [main] {
        // The application goes to the tray only when the main panel is hidden and no work window
        // is visible.
        if (!main->isVisible() && !main->AnyWorkWindowVisible()) main->MinimiseToTray();
    });

    // While a firmware update or header/footer transfer holds the board, the program cannot be
    // ended from the tray.
    QObject::connect(settings, &settings::TFormSettings::TransferRunning, main,
                     [main](bool running) { main->PopList2->setEnabled(!running); });

    // The security page's echo is compared by the session itself (SendSecurityBlock).
    const device::SecuritySignals& security = session.Security();
    // Block results and certification status both go to the settings window's security handlers.
    QObject::connect(&security, &device::SecuritySignals::BlockResult, settings,
                     &settings::TFormSettings::SetBlockResult);
    QObject::connect(&security, &device::SecuritySignals::CertificationStatus, settings,
                     &settings::TFormSettings::SetCertificationStatus);
    // The staff pages follow the shipping value and the factory flag through the staff reports
    // while their commands run.
    settings->qcPage->SetColourScan([main] { main->SpBtColorScanClick(); });
}

// The link is closed in the body, which runs before any member is destroyed.
ApplicationWindows::~ApplicationWindows() {
    // The session goes with the main window; stop the link before the other windows it reports
    // to are gone.
    m_main->Session().CloseLink();
}

}  // namespace deskmate::main
