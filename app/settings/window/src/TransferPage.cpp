/*
 * Provides a page widget for picking a file and sending it to the connected device. The row holds
 * an open button, a read-only file-name field, a send button and a 0–100 progress bar. The chosen
 * path lives only in the field's text, which HasFile and FilePath read back. SetBusy and
 * ClearFileRow reset the send button and the bar.
 */
#include "settings/TransferPage.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "device/DeviceSession.h"
#include "platform/Dialogs.h"

namespace deskmate::settings {

TransferPage::TransferPage(device::DeviceSession& session, platform::Dialogs& dialogs,
                           const QString& pageName, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs) {
    setObjectName(pageName);
}

// Every other method dereferences these widgets, so this must run first; owner becomes their Qt
// parent.
void TransferPage::BuildFileRow(QWidget* owner, const FileRowTexts& texts) {
    m_openButton = new QPushButton(texts.openCaption, owner);
    m_openButton->setObjectName(texts.openName);
    m_fileName = new QLineEdit(owner);
    m_fileName->setObjectName(texts.fileNameName);
    m_fileName->setReadOnly(true);
    m_sendButton = new QPushButton(texts.sendCaption, owner);
    m_sendButton->setObjectName(texts.sendName);
    m_sendButton->setEnabled(false);
    m_bar = new QProgressBar(owner);
    m_bar->setObjectName(texts.barName);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
}

void TransferPage::ShowUploadBar(int percent) {
    m_bar->setValue(percent);
}

// Returns false if the dialog gives an empty path, leaving the field unchanged. It also returns
// false without a connection, though the path still shows.
bool TransferPage::ChooseFile(const QString& filter) {
    const QString path = m_dialogs.OpenFileName(QString(), QString(), filter, this);
    if (path.isEmpty()) return false;
    m_fileName->setText(path);
    if (!m_session.Connected()) return false;
    m_bar->setValue(0);
    return true;
}

bool TransferPage::HasFile() const {
    return !m_fileName->text().isEmpty();
}

std::string TransferPage::FilePath() const {
    return m_fileName->text().toStdString();
}

// Sending is disabled while busy; Busy is emitted on every call.
void TransferPage::SetBusy(bool busy) {
    m_sendButton->setEnabled(!busy);
    emit Busy(busy);
}

void TransferPage::ClearFileRow() {
    m_fileName->clear();
    m_sendButton->setEnabled(false);
    m_bar->setValue(0);
}

}  // namespace deskmate::settings
