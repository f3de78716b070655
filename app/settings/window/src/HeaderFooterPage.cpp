/*
 * Builds the header/footer page and sends the block of a chosen .hfd file to the board. The New
 * and Edit buttons are built but kept disabled. Transfer is enabled only with a file chosen, the
 * board ready and no header/footer transfer running, whether the change comes from choosing a file
 * or from FollowBoardState. btTransHFDClick holds Busy only around SendHeaderFooterBlock, then
 * shows any notice, resets the bar and restarts the panel poll unless the block was not written.
 */
#include "settings/HeaderFooterPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "device/DeviceSession.h"
#include "platform/Dialogs.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "settings/HeaderFooterFile.h"
#include "settings/TransferNotices.h"

namespace deskmate::settings {

HeaderFooterPage::HeaderFooterPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                                   QWidget* parent)
    : TransferPage(session, dialogs, QStringLiteral("TabHeaderEdit"), parent) {
    const AppConfig& config = Config();
    auto* layout = new QVBoxLayout(this);
    auto* designer = new QHBoxLayout;
    btNewHF = new QPushButton(Text(config.ButtonNewHFCaption), this);
    btNewHF->setObjectName(QStringLiteral("btNewHF"));
    btEditHF = new QPushButton(Text(config.ButtonEditHFCaption), this);
    btEditHF->setObjectName(QStringLiteral("btEditHF"));
    // The designer is a window of its own that this build does not have yet.
    for (QPushButton* button : {btNewHF, btEditHF}) {
        button->setEnabled(false);
        button->setToolTip(
            QStringLiteral("The header/footer designer is not available in this version yet."));
    }
    designer->addWidget(btNewHF);
    designer->addWidget(btEditHF);
    designer->addStretch();
    layout->addLayout(designer);

    GrBxSetHFD = new QGroupBox(Text(config.FormSettingsCaption), this);
    GrBxSetHFD->setObjectName(QStringLiteral("GrBxSetHFD"));
    auto* transfer = new QGridLayout(GrBxSetHFD);
    BuildFileRow(GrBxSetHFD, {Text(config.ButtonOpenHFDCaption), QStringLiteral("btOpenHFD"),
                              QStringLiteral("edHfdName"), Text(config.ButtonTransHFDCaption),
                              QStringLiteral("btTransHFD"), QStringLiteral("ProgressBar2")});
    btOpenHFD = m_openButton;
    edHfdName = m_fileName;
    btTransHFD = m_sendButton;
    ProgressBar2 = m_bar;
    transfer->addWidget(btOpenHFD, 0, 0);
    transfer->addWidget(edHfdName, 0, 1);
    transfer->addWidget(btTransHFD, 1, 0);
    transfer->addWidget(ProgressBar2, 2, 0, 1, 2);
    transfer->setColumnStretch(1, 1);
    layout->addWidget(GrBxSetHFD);
    layout->addStretch();

    connect(btOpenHFD, &QPushButton::clicked, this, &HeaderFooterPage::btOpenHFDClick);
    connect(btTransHFD, &QPushButton::clicked, this, &HeaderFooterPage::btTransHFDClick);
}

void HeaderFooterPage::Clear() {
    ClearFileRow();
}

void HeaderFooterPage::FollowBoardState(bool ready) {
    // During a running transfer the button stays as SetBusy left it.
    if (m_session.View().headerFooterTransferRunning) return;
    btTransHFD->setEnabled(ready && HasFile());
}

void HeaderFooterPage::btOpenHFDClick() {
    // Both cases of the extension are listed, for file systems that match names case-sensitively.
    if (!ChooseFile(QStringLiteral("HeaderFile (*.hfd *.HFD)"))) return;
    const device::SessionRecord& record = m_session.View();
    btTransHFD->setEnabled(!record.headerFooterTransferRunning && record.ready);
}

void HeaderFooterPage::btTransHFDClick() {
    if (!HasFile()) return;
    // A file too short to hold the strips is not sent, and not reported.
    const auto block = HeaderFooterFile::ReadBlock(std::filesystem::path(FilePath()));
    if (!block) return;

    // Busy covers only the send; the notice below is shown after the window is released.
    SetBusy(true);
    const auto answer = m_session.SendHeaderFooterBlock(*block);
    SetBusy(false);
    if (const auto notice = TransferNotices::ForHeaderFooter(answer, Config())) {
        m_dialogs.Message(Text(notice->text), Text(notice->caption), platform::Icon::None, this);
    }
    // The bar returns to 0 after every answer, written or not.
    ProgressBar2->setValue(0);
    // Any answer other than NotWritten restarts the panel poll, as the factory reset does after
    // its write.
    if (answer != device::DeviceSession::BlockAnswer::NotWritten) m_session.StartPanelPoll();
}

}  // namespace deskmate::settings
