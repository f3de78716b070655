/*
 * Builds the QC tab from three parts. The first is an inspection column whose combo boxes each
 * pick one named test per slot and run them in order on the board. The second is a confirm box
 * that judges the shipping value, the settings of the current model and, when configured, a white
 * reference. The third is a scan-test button. Each click handler makes a short-lived StaffCommands
 * over the shared DeviceSession and keeps its own button disabled for the run. ResetQcPage clears
 * old results and picks the visible parts from the session's isV8 flag and the config's TestScan
 * and WHLevel. The constructor calls it, and so does every confirm run before it starts. Results
 * leave the page through the ColourChosen, HideWindow and CloseWindow signals and through
 * TestPlan.
 */
#include "settings/QcPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/DeviceSession.h"
#include "platform/Dialogs.h"
#include "protocol/Codes.h"
#include "settings/AppConfig.h"
#include "settings/StaffChecks.h"
#include "settings/StaffCommands.h"

namespace deskmate::settings {

namespace {

using protocol::Code;
using protocol::ToByte;

// Where the white reference's bar lies over its edit.
constexpr int kReferenceLeft = 112;
constexpr int kReferenceTop = 96;
constexpr int kWhiteReferencePasses = 30;

// Makes a read-only line edit in bold for one verdict, named so it can be found by object name;
// the parent widget owns it.
QLineEdit* ResultEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    QFont bold = edit->font();
    bold.setBold(true);
    edit->setFont(bold);
    return edit;
}

}  // namespace

QcPage::QcPage(device::DeviceSession& session, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("TabQC"));
    auto* layout = new QHBoxLayout(this);

    GBInspection = new QGroupBox(QStringLiteral("Inspection"), this);
    GBInspection->setObjectName(QStringLiteral("GBInspection"));
    auto* slotColumn = new QVBoxLayout(GBInspection);
    QStringList names;
    for (const char* name : kInspectionTestNames) names << QString::fromLatin1(name);
    const AppConfig& config = Config();
    // Every slot gets the same full list of test names, and its starting choice comes from
    // config.TestItem at the same position.
    for (std::size_t i = 0; i < ComboBoxTest.size(); ++i) {
        QComboBox* combo = new QComboBox(GBInspection);
        combo->setObjectName(QStringLiteral("ComboBoxTest%1").arg(i));
        combo->addItems(names);
        // A stored number outside the list shows no selection (and runs as "None").
        combo->setCurrentIndex(
            config.TestItem[i] >= 0 && config.TestItem[i] < names.size() ? config.TestItem[i] : -1);
        ComboBoxTest[i] = combo;
        slotColumn->addWidget(combo);
    }
    btTestExecute = new QPushButton(QStringLiteral("Execute"), GBInspection);
    btTestExecute->setObjectName(QStringLiteral("btTestExecute"));
    slotColumn->addWidget(btTestExecute);
    slotColumn->addStretch();
    layout->addWidget(GBInspection);

    auto* right = new QVBoxLayout;
    GBConfirm = new QGroupBox(QStringLiteral("Confirm"), this);
    GBConfirm->setObjectName(QStringLiteral("GBConfirm"));
    auto* confirm = new QGridLayout(GBConfirm);
    EditShipping = ResultEdit("EditShipping", GBConfirm);
    EditSettings = ResultEdit("EditSettings", GBConfirm);
    EditReference = ResultEdit("EditReference", GBConfirm);
    LabelReference = new QLabel(QStringLiteral("Reference"), GBConfirm);
    LabelReference->setObjectName(QStringLiteral("LabelReference"));
    confirm->addWidget(new QLabel(QStringLiteral("Shipping"), GBConfirm), 0, 0);
    confirm->addWidget(EditShipping, 0, 1);
    confirm->addWidget(new QLabel(QStringLiteral("Settings"), GBConfirm), 1, 0);
    confirm->addWidget(EditSettings, 1, 1);
    confirm->addWidget(LabelReference, 2, 0);
    confirm->addWidget(EditReference, 2, 1);
    MemoConfirm = new QPlainTextEdit(GBConfirm);
    MemoConfirm->setObjectName(QStringLiteral("MemoConfirm"));
    MemoConfirm->setReadOnly(true);
    confirm->addWidget(MemoConfirm, 3, 0, 1, 2);
    btConfirmExecute = new QPushButton(QStringLiteral("Execute"), GBConfirm);
    btConfirmExecute->setObjectName(QStringLiteral("btConfirmExecute"));
    confirm->addWidget(btConfirmExecute, 4, 1, Qt::AlignRight);
    // Laid over the reference edit while the white reference is measured.
    ProgressBar4 = new QProgressBar(GBConfirm);
    ProgressBar4->setObjectName(QStringLiteral("ProgressBar4"));
    // Stays hidden until CheckWhiteReference reports its start with pass -1.
    ProgressBar4->hide();
    right->addWidget(GBConfirm, 1);

    GroupBoxTestScan = new QGroupBox(QStringLiteral("Scan Test"), this);
    GroupBoxTestScan->setObjectName(QStringLiteral("GroupBoxTestScan"));
    BtnTestScan = new QPushButton(QStringLiteral("Scan"), GroupBoxTestScan);
    BtnTestScan->setObjectName(QStringLiteral("BtnTestScan"));
    (new QHBoxLayout(GroupBoxTestScan))->addWidget(BtnTestScan);
    right->addWidget(GroupBoxTestScan);
    layout->addLayout(right, 1);

    connect(btTestExecute, &QPushButton::clicked, this, &QcPage::btTestExecuteClick);
    connect(btConfirmExecute, &QPushButton::clicked, this, &QcPage::btConfirmExecuteClick);
    connect(BtnTestScan, &QPushButton::clicked, this, &QcPage::BtnTestScanClick);
    ResetQcPage();
}

// Sets the text, then replaces the whole style sheet, so each call drops the colour of the one
// before. Face uses the palette's button colour for a neutral look, Ok is lime and Ng is red.
void QcPage::Paint(QLineEdit* edit, Shade shade, const QString& text) {
    edit->setText(text);
    switch (shade) {
        case Shade::Face:
            edit->setStyleSheet(QStringLiteral("background-color: palette(button);"));
            break;
        case Shade::Ok:
            edit->setStyleSheet(QStringLiteral("background-color: lime;"));
            break;
        case Shade::Ng:
            edit->setStyleSheet(QStringLiteral("background-color: red;"));
            break;
    }
}

// The colour name goes into a QComboBox selector, so only the combo itself is tinted and its popup
// list keeps its style.
void QcPage::PaintSlot(QComboBox* combo, const char* colour) {
    combo->setStyleSheet(
        QStringLiteral("QComboBox { background-color: %1; }").arg(QLatin1String(colour)));
}

void QcPage::ResetQcPage() {
    const AppConfig& config = Config();
    MemoConfirm->clear();
    for (QLineEdit* edit : {EditShipping, EditSettings, EditReference}) {
        Paint(edit, Shade::Face, QString());
    }
    // Before the layout has placed EditReference, its geometry may be invalid; the bar then falls
    // back to the fixed corner with the edit's own size. The confirm run sets the geometry again
    // from the edit when it shows the bar.
    ProgressBar4->setGeometry(EditReference->geometry().isValid()
                                  ? EditReference->geometry()
                                  : QRect(kReferenceLeft, kReferenceTop, EditReference->width(),
                                          EditReference->height()));
    ProgressBar4->hide();
    // Example: on a non-V8 board with TestScan 0 and WHLevel 3, the inspection column and the scan
    // test are hidden and the reference row is shown. On a V8 board only the inspection column
    // shows.
    const bool v8 = m_session.View().isV8;
    GBInspection->setVisible(v8);
    GroupBoxTestScan->setVisible(!v8 && config.TestScan != 0);
    const bool reference = !v8 && config.WHLevel != 0;
    LabelReference->setVisible(reference);
    EditReference->setVisible(reference);
}

// Slots with no selection give -1. btCloseClick saves this plan through SaveTestPlan when QC mode
// is on.
std::array<std::int32_t, 8> QcPage::TestPlan() const {
    std::array<std::int32_t, 8> plan{};
    for (std::size_t i = 0; i < plan.size(); ++i) plan[i] = ComboBoxTest[i]->currentIndex();
    return plan;
}

void QcPage::btTestExecuteClick() {
    const AppConfig& config = Config();
    StaffCommands commands(m_session);
    // The slots are locked so no selection can change mid-run, and white marks every slot as not
    // yet run.
    btTestExecute->setEnabled(false);
    for (QComboBox* combo : ComboBoxTest) {
        combo->setEnabled(false);
        PaintSlot(combo, "white");
    }
    // BeginInspection and EndInspection bracket the whole run, and EndInspection is reached even
    // when slots fail.
    commands.BeginInspection();
    std::array<bool, 8> passed{};
    for (std::size_t i = 0; i < ComboBoxTest.size(); ++i) {
        // Yellow marks the slot now running; it stays yellow when the slot passes, until the pass
        // over the results below.
        PaintSlot(ComboBoxTest[i], "yellow");
        // A slot with no selection passes -1 as its test index. The callback turns any colour the
        // board chooses into ColourChosen, which the settings window applies to its colour radio
        // group.
        passed[i] = commands.RunInspectionSlot(ComboBoxTest[i]->currentIndex(), config.TestWait,
                                               [this](int colour) { emit ColourChosen(colour); });
        // A failed slot turns red and the run pauses five seconds before the next slot, then goes
        // on rather than stopping.
        if (!passed[i]) {
            PaintSlot(ComboBoxTest[i], "red");
            commands.WaitSeconds(5, false);
        }
    }
    commands.EndInspection();
    btTestExecute->setEnabled(true);
    bool anyFailed = false;
    // Passed slots go back to white while failed ones stay red until the next run repaints every
    // slot white.
    for (std::size_t i = 0; i < ComboBoxTest.size(); ++i) {
        ComboBoxTest[i]->setEnabled(true);
        if (passed[i]) PaintSlot(ComboBoxTest[i], "white");
        anyFailed = anyFailed || !passed[i];
    }
    // One message covers all failures, shown only after the whole run has ended.
    if (anyFailed) {
        m_dialogs.Message(QStringLiteral("Please check and retry inspection."),
                          QStringLiteral("Error"), platform::Icon::None, this);
    }
}

// Runs three checks in turn and paints each verdict. Each verdict depends only on its own check,
// so one NG does not stop the later checks.
void QcPage::btConfirmExecuteClick() {
    const AppConfig& config = Config();
    StaffCommands commands(m_session);
    const device::SessionRecord& record = m_session.View();
    btConfirmExecute->setEnabled(false);
    // Clears earlier verdicts, the memo and the bar, and re-applies visibility, so a stale OK
    // cannot remain from the last run.
    ResetQcPage();

    const Verdict shipping = ShippingVerdict(commands.QueryShippingValue());
    Paint(EditShipping, shipping.ok ? Shade::Ok : Shade::Ng, QString::fromStdString(shipping.text));

    // The same lines are shown in the memo, followed by a blank line, and judged by
    // SettingsVerdict together with the board's colour prohibition.
    const std::vector<std::string> lines = SettingsCheckLines(record.CurrentModel(), record);
    for (const std::string& line : lines)
        MemoConfirm->appendPlainText(QString::fromStdString(line));
    MemoConfirm->appendPlainText(QString());
    const Verdict settings = SettingsVerdict(lines, record.colourProhibition);
    Paint(EditSettings, settings.ok ? Shade::Ok : Shade::Ng, QString::fromStdString(settings.text));

    // Uses the same test as ResetQcPage uses to show the reference row, so the edit painted here
    // is the visible one.
    if (!record.isV8 && config.WHLevel != 0) {
        // The callback follows a small protocol. A pass of -1 places the bar over the edit, sets
        // its range to 0..kWhiteReferencePasses and raises it above the edit; -2 hides it; any
        // other value is the number of passes done so far.
        const bool good = commands.CheckWhiteReference(config.WHLevel, [this](int pass) {
            if (pass == -1) {
                ProgressBar4->setGeometry(EditReference->geometry());
                ProgressBar4->setRange(0, kWhiteReferencePasses);
                ProgressBar4->setValue(0);
                ProgressBar4->show();
                ProgressBar4->raise();
            } else if (pass == -2) {
                ProgressBar4->hide();
            } else {
                ProgressBar4->setValue(pass);
            }
        });
        Paint(EditReference, good ? Shade::Ok : Shade::Ng,
              good ? QStringLiteral("OK") : QStringLiteral("NG"));
    }
    btConfirmExecute->setEnabled(true);
}

// Does nothing at all when the session is not connected: no message, no signal.
void QcPage::BtnTestScanClick() {
    if (!m_session.Connected()) return;
    StaffCommands commands(m_session);
    const device::SessionRecord& record = m_session.View();
    BtnTestScan->setEnabled(false);
    // The settings window hides itself on this signal while the scan runs.
    emit HideWindow();
    // The colour to put back is the one before the test: taken after the monochrome command,
    // the board's answer to it would already be in the mirror and the colour lost.
    const int colour = record.colourMode;
    // The inspection query goes first and the one-second wait comes before the colour mode is
    // forced to 0 and the test scan is switched on.
    commands.SendValue(ToByte(Code::InspectionQuery), StaffCommands::kQuery);
    commands.WaitSeconds(1, true);
    commands.SendValue(ToByte(Code::ColorMode), 0);
    commands.SendValue(ToByte(Code::TestScan), 1);
    // The test scans the bare sheet: no projector capture, whatever the model.
    m_session.SetTestScanRunning(true);
    // m_colourScan is optional; when it is set, it is called while the test-scan flag is on.
    if (m_colourScan) m_colourScan();
    BtnTestScan->setEnabled(true);
    // Undoes the steps in reverse order: test scan off, the old colour sent back, then the flag
    // cleared.
    commands.SendValue(ToByte(Code::TestScan), 0);
    commands.SendValue(ToByte(Code::ColorMode), colour);
    m_session.SetTestScanRunning(false);
    // Writing the restored colour into the mirror makes View report the colour from before the
    // test, not any answer the board gave to the forced mode 0.
    m_session.StoreMirror(ToByte(Code::ColorMode), colour);
    // The settings window treats this as its Close button, so the test plan is saved and the
    // window stays hidden.
    emit CloseWindow();
}

}  // namespace deskmate::settings
