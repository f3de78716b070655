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
    : QWidget(parent), m_session(session), m_dialogs(dialogs) {
    const AppConfig& config = Config();
    setObjectName(QStringLiteral("TabFirmUpdate"));
    auto* grid = new QGridLayout(this);
    LabeFirmTitle = new QLabel(Text(config.LabeFirmTitleCaption), this);
    LabeFirmTitle->setObjectName(QStringLiteral("LabeFirmTitle"));
    LabelFirmVer = new QLabel(this);
    LabelFirmVer->setObjectName(QStringLiteral("LabelFirmVer"));
    LabelIPLTitle = new QLabel(Text(config.LabelIPLTitleCaption), this);
    LabelIPLTitle->setObjectName(QStringLiteral("LabelIPLTitle"));
    LabelIPLVer = new QLabel(this);
    LabelIPLVer->setObjectName(QStringLiteral("LabelIPLVer"));
    btFileOpen = new QPushButton(Text(config.btFileOpenCaption), this);
    btFileOpen->setObjectName(QStringLiteral("btFileOpen"));
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setReadOnly(true);
    btUpdate = new QPushButton(Text(config.btUpdateCaption), this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btUpdate->setEnabled(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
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
    grid->setRowStretch(6, 1);

    connect(btFileOpen, &QPushButton::clicked, this, &FirmwarePage::btFileOpenClick);
    connect(btUpdate, &QPushButton::clicked, this, &FirmwarePage::btUpdateClick);
}

void FirmwarePage::ShowVersions() {
    LabelFirmVer->setText(m_session.View().FirmwareVersion());
    LabelIPLVer->setText(m_session.View().IplVersion());
}

void FirmwarePage::Clear() {
    edFileName->clear();
    btUpdate->setEnabled(false);
    ProgressBar1->setValue(0);
    progressLabel->clear();
}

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
    if (step == 3 && percent == 100) {
        progressLabel->setText(CompletionText());
        btUpdate->setEnabled(true);
        emit Busy(false);
    }
}

void FirmwarePage::ShowUploadBar(int percent) {
    ProgressBar1->setValue(percent);
}

void FirmwarePage::EnableUpdate() {
    btUpdate->setEnabled(true);
}

void FirmwarePage::btFileOpenClick() {
    const QString path =
        m_dialogs.OpenFileName(QString(), QString(), QStringLiteral("FirmWare (*.mot)"), this);
    if (path.isEmpty()) return;
    edFileName->setText(path);
    if (!m_session.Connected()) return;
    btUpdate->setEnabled(!m_session.View().firmwareTransferRunning);
    ProgressBar1->setValue(0);
    progressLabel->clear();
}

void FirmwarePage::btUpdateClick() {
    if (edFileName->text().isEmpty()) return;
    btUpdate->setEnabled(false);
    emit Busy(true);

    // Read once, before the board is asked: what is announced is what is sent.
    const FirmwareFile file =
        FirmwareFile::Read(std::filesystem::path(edFileName->text().toStdString()));
    if (file.GetStatus() != FirmwareFile::Status::Read) {
        if (const auto notice = TransferNotices::ForFirmwareFile(file.GetStatus(), Config())) {
            Show(m_dialogs, *notice, this);
        }
        EndUpdate();
        return;
    }

    const Result result = m_session.StartFirmwareUpdate(file.Start());
    if (result != Result::Accepted) {
        const bool t30 = m_session.View().CurrentModel() == device::Model::T30;
        if (const auto notice = TransferNotices::ForFirmwareStart(result, t30, Config())) {
            Show(m_dialogs, *notice, this);
        }
        EndUpdate();
        return;
    }

    ProgressBar1->setValue(0);
    progressLabel->setText(StepText(0));
    platform::PumpEvents();
    if (!m_session.SendFirmware(file.Bytes())) {
        EndUpdate();
        return;
    }
    // The board works on its own now; its last progress report gives the buttons back.
    ProgressBar1->setValue(100);
}

void FirmwarePage::EndUpdate() {
    btUpdate->setEnabled(true);
    emit Busy(false);
}

}  // namespace deskmate::settings
