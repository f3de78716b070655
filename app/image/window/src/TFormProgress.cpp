/*
 * Shows a non-modal progress dialog for a row-by-row write. Start sets the range and shows the
 * dialog. RowDone advances the bar and processes events so Cancel can be clicked, and its result
 * tells the writer whether to go on.
 */
#include "imagewin/TFormProgress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::imagewin {

using settings::Config;
using settings::Text;

TFormProgress::TFormProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(Text(Config().FormProgressCaption));
    setFont(settings::ConfigFont());
    setFixedSize(265, 115);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 16, 241, 17);
    ProgressBar1->setTextVisible(false);
    btCancel = new QPushButton(Text(Config().btCancelCaption), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(88, 48, 75, 25);
    connect(btCancel, &QPushButton::clicked, this, &TFormProgress::btCancelClick);
}

void TFormProgress::Start(int rows) {
    // At least 1, so zero rows still give a valid range.
    ProgressBar1->setRange(0, std::max(1, rows));
    show();
    // Events are processed so the dialog paints before the work continues.
    QApplication::processEvents();
}

bool TFormProgress::RowDone(int row) {
    ProgressBar1->setValue(row + 1);
    QApplication::processEvents();
    return !m_cancelled;
}

void TFormProgress::showEvent(QShowEvent* event) {
    // Each showing starts uncancelled and empty, centred on the primary screen.
    m_cancelled = false;
    ProgressBar1->setValue(0);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    }
    QDialog::showEvent(event);
}

void TFormProgress::reject() {
    // Escape only marks a cancel; the dialog stays up until the writer hides it.
    m_cancelled = true;
}

void TFormProgress::btCancelClick() {
    m_cancelled = true;
}

}  // namespace deskmate::imagewin
