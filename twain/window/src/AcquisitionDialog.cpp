/*
 * Qt acquisition window: the constructor builds hidden widgets, loads its texts and starts a
 * BoardConversation, which then drives the dialog through calls such as LayOutAndShow, ShowStatus,
 * SetProgress and ShowMessage. The window stays hidden at its initial size until LayOutAndShow
 * fixes the final geometry. The Close button and Escape go to the conversation rather than closing
 * the window, and the context menu reloads every text in another language.
 */
#include "AcquisitionDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "platform/ProfileFile.h"

namespace deskmate::twain {
namespace {

// Final geometry, in pixels, once the board has answered.
constexpr int kWindowWidth = 460;
constexpr int kClientHeight = 100;
constexpr QRect kProgressRect(20, 20, 420, 20);
constexpr QRect kStatusRect(20, 42, 420, 20);
constexpr QRect kCloseRect(201, 65, 58, 24);
constexpr QRect kDeviceLineRect(8, 188, 220, 22);
constexpr QRect kResolutionRect(0, 0, 64, 24);
// 183 x 106 dialog units of the 8-point dialog font, until the board has answered.
constexpr QSize kInitialSize(275, 172);

// Passes the length explicitly, so the whole string converts without a scan for a terminator.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

AcquisitionDialog::AcquisitionDialog(AcquisitionHost& host, LanguagePaths paths)
    : QDialog(nullptr), m_host(host), m_paths(std::move(paths)), m_texts(host.Model()) {
    setObjectName("TWAIN Acquisition");
    setModal(false);
    resize(kInitialSize);

    // Where a widget gets a text, its object name equals the key RefreshTexts uses for it, e.g.
    // ButtonClose2.
    m_close = new QPushButton(this);
    m_close->setObjectName("ButtonClose2");
    m_acquire = new QPushButton(this);
    m_acquire->setObjectName("AcquireButton");
    m_acquire->hide();
    m_resolution200 = new QRadioButton(this);
    m_resolution200->setObjectName("RadioImageRes1");
    m_resolution200->setGeometry(kResolutionRect);
    m_resolution200->setChecked(true);
    m_resolution200->hide();
    m_resolution300 = new QRadioButton(this);
    m_resolution300->setObjectName("RadioImageRes2");
    m_resolution300->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar");
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_status = new QLabel(this);
    m_status->setObjectName("LabelStatus");
    m_status->setAlignment(Qt::AlignCenter);
    m_status->hide();
    m_firmVersion = new QLabel(this);
    m_firmVersion->setObjectName("LabelFirmVersion");
    m_firmVersion->hide();
    m_group = new QGroupBox(this);
    m_group->setObjectName("GroupImageRes");
    m_group->hide();
    m_deviceLine = new QLabel(this);
    m_deviceLine->setObjectName("LabelDeviceType");
    m_english = new QAction(this);
    m_english->setObjectName("MenuEnglish");
    m_japanese = new QAction(this);
    m_japanese->setObjectName("MenuJapanese");

    // Must exist before RefreshTexts below, which reads Version and ModelName from it.
    m_conversation = std::make_unique<BoardConversation>(host, *this, m_texts);
    connect(m_close, &QPushButton::clicked, this, [this] { m_conversation->CloseClicked(); });
    connect(m_acquire, &QPushButton::clicked, this, [this] { m_host.AnnounceTransferReady(); });
    connect(m_english, &QAction::triggered, this, [this] { SwitchLanguage(Language::English); });
    connect(m_japanese, &QAction::triggered, this, [this] { SwitchLanguage(Language::Japanese); });

    // Texts load before the title and labels use them; Start comes last, with the window hidden
    // until the conversation lays it out.
    LoadTexts();
    setWindowTitle(Text("DialogTitle"));
    RefreshTexts();
    hide();
    m_conversation->Start();
}

AcquisitionDialog::~AcquisitionDialog() {
    // Ends the conversation first, while every other member and child widget still exists.
    m_conversation.reset();
}

QString AcquisitionDialog::Text(const char* key) const {
    return FromUtf8(m_texts.Text(key));
}

void AcquisitionDialog::LoadTexts() {
    std::string error;
    // A failure to place the language file only warns; whatever file is at m_paths.file is still
    // loaded.
    if (!m_paths.PutInPlace(&error)) {
        qWarning("%s: %s", m_host.Model().productName, error.c_str());
    }
    m_texts.Load(m_paths.file);
    // 8 is the default handed to ParseProfileInteger; a result of zero or less leaves the font's
    // default size.
    const int points = platform::ParseProfileInteger(m_texts.Text("DefaultFontSize"), 8);
    QFont font(Text("DefaultFontName"));
    if (points > 0) font.setPointSize(points);
    setFont(font);
}

void AcquisitionDialog::SwitchLanguage(Language language) {
    std::string error;
    if (!m_paths.Switch(language, &error)) {
        qWarning("%s: %s", m_host.Model().productName, error.c_str());
    }
    // The choice is written even when Switch failed; then the texts reload and every widget is
    // relabelled.
    LanguageTexts::WriteLanguage(m_paths.file, language);
    LoadTexts();
    RefreshTexts();
}

void AcquisitionDialog::ShowMessage(const std::string& text, bool standardTitle) {
    // Not blocking: the acquisition goes on to its end while the user reads, and the box stays
    // after the window is gone.
    auto* box =
        new QMessageBox(QMessageBox::Warning,
                        standardTitle ? QString() : QString::fromUtf8(m_host.Model().messageTitle),
                        FromUtf8(text), QMessageBox::Ok);
    // standardTitle gives the box an empty title instead of the model's messageTitle;
    // WA_DeleteOnClose frees the box, and with no parent it outlives this dialog.
    box->setObjectName("AcquisitionMessage");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void AcquisitionDialog::HideWindow() {
    hide();
}

void AcquisitionDialog::LayOutAndShow() {
    // No system menu: the window ends only through the board or the application.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Replaces the initial size for good; setWindowFlags above hides the window, which is why
    // show() follows later.
    setFixedSize(kWindowWidth, kClientHeight);
    m_progress->setGeometry(kProgressRect);
    m_status->setGeometry(kStatusRect);
    m_close->setGeometry(kCloseRect);
    m_deviceLine->setGeometry(kDeviceLineRect);
    // Centred on the primary screen's free area; with no screen, the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The title starts empty; ShowStatus later puts each status text in both the title and the
    // label.
    setWindowTitle(QString());
    show();
    RefreshTexts();
    m_progress->setValue(0);
    m_progress->show();
    m_status->show();
    m_close->setEnabled(true);
}

void AcquisitionDialog::RefreshTexts() {
    m_close->setText(Text("ButtonClose2"));
    m_resolution200->setText(Text("RadioImageRes1"));
    m_group->setTitle(Text("GroupImageRes"));
    // The version appears twice: alone in m_firmVersion, and after the model name in the device
    // line, as label, model, three spaces, label, version.
    const QString version = FromUtf8(m_conversation->Version());
    m_firmVersion->setText(Text("LabelFirmVersion") + ' ' + version);
    m_deviceLine->setText(Text("LabelDeviceType") + ' ' + FromUtf8(m_conversation->ModelName()) +
                          "   " + Text("LabelFirmVersion") + ' ' + version);
    m_english->setText(Text("MenuEnglish"));
    m_japanese->setText(Text("MenuJapanese"));
}

void AcquisitionDialog::SetProgressVisible(bool visible) {
    m_progress->setVisible(visible);
}
void AcquisitionDialog::SetProgress(int percent) {
    m_progress->setValue(percent);
}
void AcquisitionDialog::ShowStatus(const std::string& text) {
    const QString shown = FromUtf8(text);
    setWindowTitle(shown);
    m_status->setText(shown);
}
void AcquisitionDialog::SetCloseEnabled(bool enabled) {
    m_close->setEnabled(enabled);
}

void AcquisitionDialog::contextMenuEvent(QContextMenuEvent* event) {
    // exec blocks until an entry is chosen or the menu closes; the actions belong to the dialog,
    // so they outlive the menu.
    QMenu menu(this);
    menu.addAction(m_english);
    menu.addAction(m_japanese);
    menu.exec(event->globalPos());
}

void AcquisitionDialog::closeEvent(QCloseEvent* event) {
    // The user ends the acquisition with Close; the window itself goes only with MSG_DISABLEDS.
    // A close that is not the user's is the host's application closing its windows as it quits:
    // refusing it would keep the host's loop running for ever.
    if (event->spontaneous()) {
        event->ignore();
    } else {
        event->accept();
    }
}

void AcquisitionDialog::reject() {
    // Escape arrives here. It only mirrors Close, and only while Close is enabled, and it never
    // calls the base, so the dialog never rejects itself.
    if (m_close->isEnabled()) m_conversation->CloseClicked();
}

}  // namespace deskmate::twain
