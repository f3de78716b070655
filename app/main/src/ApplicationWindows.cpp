#include "main/ApplicationWindows.h"

#include <QLabel>

namespace deskmate::main {

ApplicationWindows::ApplicationWindows(device::TransportApi transport, platform::Dialogs& dialogs) {
    m_main = std::make_unique<TFormMain>(transport, dialogs);
    m_settings = std::make_unique<settings::TFormSettings>(m_main->Session(), m_main.get());
    const panels::PanelContext panelContext{
        &m_main->Session(), &dialogs, m_main.get(),
        [main = m_main.get()] { return main->LabelDevice->text(); }};
    m_r30Panel = std::make_unique<panels::TFormCtrlR30>(panelContext);
    m_r35Panel = std::make_unique<panels::TFormCtrlR35>(panelContext);
    m_r30Window = std::make_unique<ControlPanelWindow>(*m_r30Panel);
    m_r35Window = std::make_unique<ControlPanelWindow>(*m_r35Panel);
    m_modelSelect = std::make_unique<TFormModelSelect>(*m_main, *m_settings);
    m_fullScreen = std::make_unique<PlaceholderWindow>(QStringLiteral("FormFullDisp"));
    m_markers = std::make_unique<PlaceholderMarkerManager>();
    m_frmMsg = std::make_unique<TfrmMsg>();
    m_image = std::make_unique<PlaceholderImageWindow>();
    m_pdfProgress = std::make_unique<PlaceholderWindow>(QStringLiteral("FormProgress"));
    m_designer = std::make_unique<PlaceholderDesigner>();
    m_textDialog = std::make_unique<PlaceholderWindow>(QStringLiteral("StringDialog"));

    AppWindowSet set;
    set.settings = m_settings.get();
    set.r30Panel = m_r30Window.get();
    set.r35Panel = m_r35Window.get();
    set.modelSelect = m_modelSelect.get();
    set.fullScreen = m_fullScreen.get();
    set.markers = m_markers.get();
    set.frmMsg = m_frmMsg.get();
    set.image = m_image.get();
    set.pdfProgress = m_pdfProgress.get();
    set.designer = m_designer.get();
    set.textDialog = m_textDialog.get();
    m_main->SetWindows(set);
}

ApplicationWindows::~ApplicationWindows() {
    // The session goes with the main window; stop the link before the other windows it reports
    // to are gone.
    m_main->Session().CloseLink();
}

}  // namespace deskmate::main
