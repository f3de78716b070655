/*
 * Builds a small strip with previous and next arrows, a page label and a Stop button, and shows it
 * either in a browsing state or in a scanning state. ShowScanning starts a run and EndRun closes
 * it. Between those calls, m_running keeps the stop flag set by the button from being cleared by
 * later page updates. Each state change refits the strip and raises it.
 */
#include "imagewin/PageStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::imagewin {

using settings::Config;
using settings::Text;

namespace {

QToolButton* MakeStepButton(const char* name, QWidget* parent, Qt::ArrowType arrow,
                            const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setFixedSize(22, 18);
    return button;
}

}  // namespace

PageStrip::PageStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PageStrip"));
    const settings::AppConfig& c = Config();
    SpBtPagePrev = MakeStepButton("SpBtPagePrev", this, Qt::LeftArrow, Text(c.HintPagePrev));
    SpBtPageNext = MakeStepButton("SpBtPageNext", this, Qt::RightArrow, Text(c.HintPageNext));
    LabelPage = new QLabel(this);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));
    ButtonStopPages = new QPushButton(Text(c.ButtonStopPages), this);
    ButtonStopPages->setObjectName(QStringLiteral("ButtonStopPages"));
    ButtonStopPages->setFixedHeight(20);
    ButtonStopPages->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(SpBtPagePrev);
    row->addWidget(LabelPage);
    row->addWidget(SpBtPageNext);
    row->addWidget(ButtonStopPages);

    // Each arrow only asks for a one-page step; the window decides whether the step is taken.
    connect(SpBtPagePrev, &QToolButton::clicked, this, [this] { emit StepRequested(-1); });
    connect(SpBtPageNext, &QToolButton::clicked, this, [this] { emit StepRequested(+1); });
    // The run looks at the flag between its polls and after each page.
    connect(ButtonStopPages, &QPushButton::clicked, this, [this] {
        m_stopRequested = true;
        ButtonStopPages->setEnabled(false);
    });
    // The whole strip stays hidden until ShowPage or ShowScanning reaches Fit.
    hide();
}

void PageStrip::ShowPage(int number, int index, int count, bool canBack, bool canForward) {
    // The label text's placeholders are filled in order with the page number, its 1-based position
    // and the page count.
    LabelPage->setText(Text(Config().LabelPageOf).arg(number).arg(index).arg(count));
    SpBtPagePrev->setEnabled(canBack);
    SpBtPageNext->setEnabled(canForward);
    Fit();
}

void PageStrip::ShowScanning(int number, int index, int count) {
    LabelPage->setText(Text(Config().LabelScanningPage).arg(number).arg(index).arg(count));
    SpBtPagePrev->setEnabled(false);
    SpBtPageNext->setEnabled(false);
    // The flag is reset only on the first update of a run, so a Stop pressed mid-run stays in
    // force across later ShowScanning calls.
    if (!m_running) m_stopRequested = false;
    m_running = true;
    // Once Stop is pressed, the button stays disabled for the rest of the run.
    ButtonStopPages->setEnabled(!m_stopRequested);
    ButtonStopPages->show();
    Fit();
}

void PageStrip::EndRun() {
    ButtonStopPages->hide();
    m_stopRequested = false;
    m_running = false;
    Fit();
}

// Sizes the label and then the strip to their contents, and raises the strip above its sibling
// widgets.
void PageStrip::Fit() {
    LabelPage->adjustSize();
    adjustSize();
    show();
    raise();
}

}  // namespace deskmate::imagewin
