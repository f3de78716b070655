/*
 * Runs the firmware page: it shows the board's firmware and IPL versions, lets the user choose a
 * .mot file and sends it. btUpdateClick reads the file, asks the session to start an update at the
 * file's start value, then sends the bytes. A failure at any of these steps shows the notice
 * TransferNotices picks, if there is one, and ends Busy. Once the bytes are sent, the board
 * reports steps 0 to 3 through ShowBoardProgress, and step 3 at 100 percent shows the completion
 * text and ends Busy.
 */
#include "settings/FirmwarePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "device/DeviceSession.h"
#include "platform/Dialogs.h"
#include "platform/EventLoopWaiter.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"
#include "settings/FirmwareFile.h"
#include "settings/TransferNotices.h"

namespace deskmate::settings {

namespace {

using Result = device::DeviceSession::FirmwareStartResult;

// A notice marked okCancel is asked as an OK/Cancel question whose answer this page does not read;
// the others are plain messages.
void Show(platform::Dialogs& dialogs, const Notice& notice, QWidget* parent) {
    if (notice.okCancel) {
        dialogs.Question(Text(notice.text), Text(notice.caption), platform::Buttons::OkCancel,
                         parent);
    } else {
        dialogs.Message(Text(notice.text), Text(notice.caption), platform::Icon::None, parent);
    }
}

}  // namespace

FirmwarePage::FirmwarePage(device::DeviceSession& session, platform::Dialogs& dialogs,
                           QWidget* parent)
    : TransferPage(session, dialogs, QStringLiteral("TabFirmUpdate"), parent) {
    const AppConfig& config = Config();
    auto* grid = new QGridLayout(this);
    LabeFirmTitle = new QLabel(Text(config.LabeFirmTitleCaption), this);
    LabeFirmTitle->setObjectName(QStringLiteral("LabeFirmTitle"));
    LabelFirmVer = new QLabel(this);
    LabelFirmVer->setObjectName(QStringLiteral("LabelFirmVer"));
    LabelIPLTitle = new QLabel(Text(config.LabelIPLTitleCaption), this);
    LabelIPLTitle->setObjectName(QStringLiteral("LabelIPLTitle"));
    LabelIPLVer = new QLabel(this);
    LabelIPLVer->setObjectName(QStringLiteral("LabelIPLVer"));
    // TransferPage makes the shared row's widgets; they are kept below under this page's own
    // names.
    BuildFileRow(this, {Text(config.btFileOpenCaption), QStringLiteral("btFileOpen"),
                        QStringLiteral("edFileName"), Text(config.btUpdateCaption),
                        QStringLiteral("btUpdate"), QStringLiteral("ProgressBar1")});
    btFileOpen = m_openButton;
    edFileName = m_fileName;
    btUpdate = m_sendButton;
    ProgressBar1 = m_bar;
    progressLabel = new QLabel(this);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    grid->addWidget(LabeFirmTitle, 0, 0);
    grid->addWidget(LabelFirmVer, 0, 1);
    grid->addWidget(LabelIPLTitle, 1, 0);
    grid->addWidget(LabelIPLVer, 1, 1);
    grid->addWidget(btFileOpen, 2, 0);
    grid->addWidget(edFileName, 2, 1);
    grid->addWidget(btUpdate, 3, 0);
    grid->addWidget(ProgressBar1, 4, 0, 1, 2);
    grid->addWidget(progressLabel, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Row 6 takes the spare height, so the controls stay packed at the top.
    grid->setRowStretch(6, 1);

    connect(btFileOpen, &QPushButton::clicked, this, &FirmwarePage::btFileOpenClick);
    connect(btUpdate, &QPushButton::clicked, this, &FirmwarePage::btUpdateClick);
}

void FirmwarePage::ShowVersions() {
    LabelFirmVer->setText(m_session.View().FirmwareVersion());
    LabelIPLVer->setText(m_session.View().IplVersion());
}

void FirmwarePage::Clear() {
    ClearFileRow();
    progressLabel->clear();
}

// With a file already chosen, a newly attached board makes it sendable again with the bar at 0;
// with no file nothing changes.
void FirmwarePage::BoardAttached() {
    if (edFileName->text().isEmpty()) return;
    btUpdate->setEnabled(true);
    ProgressBar1->setValue(0);
}

QString FirmwarePage::StepText(int step) {
    switch (step) {
        case 0:
            return QStringLiteral("(Step1/4) Receiving Firmware data...");
        case 1:
            return QStringLiteral("(Step2/4) Converting Firmware...");
        case 2:
            return QStringLiteral("(Step3/4) Erasing the current data...");
        case 3:
            return QStringLiteral("(Step4/4) Writing the new data...");
        default:
            // A step the board has never reported: the label goes blank rather than guess.
            return QString();
    }
}

QString FirmwarePage::CompletionText() {
    return QStringLiteral("Firmware update has been completed.");
}

void FirmwarePage::ShowBoardProgress(int step, int percent) {
    progressLabel->setText(StepText(step));
    ProgressBar1->setValue(percent);
    // Only step 3 at 100 percent ends the transfer; every other report keeps the buttons held.
    if (step == 3 && percent == 100) {
        progressLabel->setText(CompletionText());
        SetBusy(false);
    }
}

void FirmwarePage::EnableUpdate() {
    btUpdate->setEnabled(true);
}

void FirmwarePage::btFileOpenClick() {
    if (!ChooseFile(QStringLiteral("FirmWare (*.mot)"))) return;
    // While a transfer runs, a new file can be chosen but Update stays off.
    btUpdate->setEnabled(!m_session.View().firmwareTransferRunning);
    progressLabel->clear();
}

void FirmwarePage::btUpdateClick() {
    if (!HasFile()) return;
    SetBusy(true);

    // Read once, before the board is asked: what is announced is what is sent.
    const FirmwareFile file = FirmwareFile::Read(std::filesystem::path(FilePath()));
    // Any status other than Read stops here, with a notice only when TransferNotices has one for
    // that status.
    if (file.GetStatus() != FirmwareFile::Status::Read) {
        if (const auto notice = TransferNotices::ForFirmwareFile(file.GetStatus(), Config())) {
            Show(m_dialogs, *notice, this);
        }
        SetBusy(false);
        return;
    }

    const Result result = m_session.StartFirmwareUpdate(file.Start());
    if (result != Result::Accepted) {
        // The notice depends on the refused result and on whether the board is a T-30.
        const bool t30 = m_session.View().CurrentModel() == device::Model::T30;
        if (const auto notice = TransferNotices::ForFirmwareStart(result, t30, Config())) {
            Show(m_dialogs, *notice, this);
        }
        SetBusy(false);
        return;
    }

    ProgressBar1->setValue(0);
    progressLabel->setText(StepText(0));
    // Events are pumped so the bar at 0 and the Step1/4 text are drawn before SendFirmware runs.
    platform::PumpEvents();
    // A failed send ends Busy, with no notice from this page.
    if (!m_session.SendFirmware(file.Bytes())) {
        SetBusy(false);
        return;
    }
    // The board works on its own now; its last progress report gives the buttons back.
    ProgressBar1->setValue(100);
}

}  // namespace deskmate::settings
