/*
 * A small fixed yes/no dialog that asks its question centred on the primary screen and stays on
 * top. Yes accepts and No rejects. Both clear m_closedWithoutAnswer, which showEvent sets again on
 * every show, so after the dialog ends the flag tells whether it was closed without pressing
 * either button. Both buttons share a proxy style that brings their hints up after 100 ms.
 */
#include "main/TfrmMsg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace deskmate::main {

namespace {

// The hints explain the two answers; they come up quickly while the question waits.
class QuickHintStyle final : public QProxyStyle {
  public:
    // Only the tooltip wake-up delay is changed; every other hint is answered by the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 100;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

using settings::Config;
using settings::Text;

TfrmMsg::TfrmMsg(QWidget* parent) : QDialog(parent) {
    const settings::AppConfig& c = Config();
    setObjectName(QStringLiteral("frmMsg"));
    setFixedSize(232, 82);
    setFont(settings::ConfigFont());
    setWindowTitle(Text(c.FrameGetImage));
    // Asked over the projected screen and the markers, so it must not fall behind them.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Label1 = new QLabel(Text(c.LabelProjectorUse), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(20, 20);
    Button1 = new QPushButton(Text(c.ButtonYes), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(20, 48, 89, 25);
    Button1->setToolTip(Text(c.HintYes));
    Button2 = new QPushButton(Text(c.ButtonNo), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(124, 48, 89, 25);
    Button2->setToolTip(Text(c.HintNo));
    auto* hintStyle = new QuickHintStyle;
    // Parented to the dialog so the style is destroyed with it; setStyle does not take ownership.
    hintStyle->setParent(this);
    for (QPushButton* button : {Button1, Button2}) button->setStyle(hintStyle);
    connect(Button1, &QPushButton::clicked, this, [this] {
        m_closedWithoutAnswer = false;
        done(QDialog::Accepted);
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        m_closedWithoutAnswer = false;
        done(QDialog::Rejected);
    });
}

void TfrmMsg::showEvent(QShowEvent* event) {
    // Set on each show so an answer given at an earlier showing does not carry over.
    m_closedWithoutAnswer = true;
    // With no primary screen the dialog keeps its previous position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the dialog. For example, on a 1920x1080 screen the centre is (959,539), the
        // 232x82 rect's centre is (115,40), and the dialog moves to (844,499).
        move(screen->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

}  // namespace deskmate::main
