/*
 * Builds the settings dialog: a fixed-size tab widget, with pages added in a set order, above a
 * Close button panel. ApplyModelLayout refills the device page's radio groups for each board model
 * through LayoutV8, LayoutR30 or LayoutT30. These also show or hide groups and pages and emit
 * PanelLayoutChanged. m_layout records the model laid out, and show, tab change and
 * colour-capability updates check it before refreshing. Session reports arrive through setters
 * such as SetBoardDateTime, AdvanceClock, SetCertificationStatus and FollowColourProhibition.
 * Closing, by button or title bar, clears the transfer pages, saves the QC test plan when QC mode
 * is on, and only hides the dialog.
 */
#include "settings/TFormSettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "device/AppEvent.h"
#include "device/DeviceSession.h"
#include "platform/Dialogs.h"
#include "protocol/ModelCodes.h"
#include "settings/AppConfig.h"
#include "settings/CapturePage.h"
#include "settings/ConfigText.h"
#include "settings/DevicePage.h"
#include "settings/FactoryPage.h"
#include "settings/FirmwarePage.h"
#include "settings/HeaderFooterPage.h"
#include "settings/QcPage.h"
#include "settings/RadioGroup.h"
#include "settings/SecurityPage.h"
#include "settings/ServicePage.h"

namespace deskmate::settings {

namespace {

constexpr int kWidth = 537;
constexpr int kHeight = 455;
constexpr int kPagesWidth = 529;
constexpr int kPagesHeight = 380;
constexpr int kButtonPanelHeight = 41;

// Looks up each config text through Text, keeping the given order, which becomes the radio item
// order.
QStringList Items(std::initializer_list<std::string> texts) {
    QStringList list;
    for (const std::string& text : texts) list << Text(text);
    return list;
}

}  // namespace

TFormSettings::TFormSettings(device::DeviceSession& session, platform::Dialogs& dialogs,
                             QObject* mainWindow, QWidget* parent)
    : QDialog(parent), m_session(session), m_dialogs(dialogs) {
    const AppConfig& config = Config();
    setObjectName(QStringLiteral("FormSettings"));
    setFont(ConfigFont());
    setWindowTitle(Text(config.FormSettingsCaption));
    setFixedSize(kWidth, kHeight);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, kPagesWidth, kPagesHeight);

    // The build order is the tab order. The device page object must exist before BuildModePages,
    // because FactoryPage is given a reference to it.
    BuildDevicePage();
    BuildFirmwarePage();
    BuildHeaderFooterPage();
    securityPage = new SecurityPage(m_session, m_dialogs);
    TabSecurity = securityPage;
    PageControl1->addTab(TabSecurity, Text(config.TabSecurityCaption));
    BuildCapturePage();
    m_devicePage = new DevicePage(*this, session);
    m_capturePage = new CapturePage(*this);
    BuildModePages();
    // Records the tabs in the order they were built.
    for (int i = 0; i < PageControl1->count(); ++i) m_pageOrder << PageControl1->widget(i);

    auto* panel = new QWidget(this);
    // The panel fills the bottom kButtonPanelHeight pixels, under the tab widget.
    panel->setGeometry(0, kHeight - kButtonPanelHeight, kWidth, kButtonPanelHeight);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addStretch();
    btClose = new QPushButton(Text(config.ButtonCloseCaption), panel);
    btClose->setObjectName(QStringLiteral("btClose"));
    panelLayout->addWidget(btClose);
    connect(btClose, &QPushButton::clicked, this, &TFormSettings::btCloseClick);

    // The staff pages follow the config's mode switches. The capture page stays hidden until a T30
    // layout shows it.
    SetPageVisible(TabService, config.ServiceMode != 0);
    SetPageVisible(TabFactory, config.FactoryMode != 0);
    SetPageVisible(TabQC, config.QCMode != 0);
    SetPageVisible(TabCapSetting, false);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TFormSettings::ShowPage);

    // Last of all: the main window starts the tray icon and the link once every window exists.
    device::PostAppEvent(mainWindow, device::UM_START);
}

void TFormSettings::BuildDevicePage() {
    const AppConfig& config = Config();
    TabSetting = new QWidget;
    TabSetting->setObjectName(QStringLiteral("TabSetting"));
    PageControl1->addTab(TabSetting, Text(config.TabSettingCaption));
    auto* grid = new QGridLayout(TabSetting);

    // Makes a group box with a tight vertical layout aligned to the top; the radio lambda below
    // adds a RadioGroup to such a box's layout.
    auto group = [](const char* name, QWidget* parent) {
        auto* box = new QGroupBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(3, 3, 3, 3);
        layout->setSpacing(2);
        layout->setAlignment(Qt::AlignTop);
        return box;
    };
    auto radio = [](const char* name, QWidget* box) {
        auto* rg = new RadioGroup(QString::fromLatin1(name), box);
        box->layout()->addWidget(rg);
        return rg;
    };

    GrBxOutput = group("GrBxOutput", TabSetting);
    GrBxOutput->setTitle(Text(config.GrBxOutputCaption));
    rgColor = radio("rgColor", GrBxOutput);
    rgDensity = radio("rgDensity", GrBxOutput);

    GrBxPrint = group("GrBxPrint", TabSetting);
    GrBxPrint->setTitle(Text(config.GrBxPrintCaption));
    rgMargin = radio("rgMargin", GrBxPrint);
    rgPaperSize = radio("rgPaperSize", GrBxPrint);
    rgTimeStamp = radio("rgTimeStamp", GrBxPrint);
    rgCompMode = radio("rgCompMode", GrBxPrint);
    rgHeaderFooter = radio("rgHeaderFooter", GrBxPrint);
    rgCheckErase = radio("rgCheckErase", GrBxPrint);

    GrBxData = group("GrBxData", TabSetting);
    GrBxData->setTitle(Text(config.GrBxDataCaption));
    rgResolution = radio("rgResolution", GrBxData);
    rgDataComp = radio("rgDataComp", GrBxData);
    rgFileType = radio("rgFileType", GrBxData);
    rgNoColor = radio("rgNoColor", GrBxData);

    // The V-8 keeps its stamp format, installation and image format where the other boards have
    // their data settings: the print settings alone fill the middle column.
    m_v8Column = group("V8Column", TabSetting);
    m_v8Column->setFlat(true);
    m_v8Column->layout()->setContentsMargins(0, 0, 0, 0);
    rgTimeStampType = radio("rgTimeStampType", m_v8Column);
    rgOrientation = radio("rgOrientation", m_v8Column);
    m_fileTypeAloneSlot = group("FileTypeAlone", m_v8Column);
    m_fileTypeAloneSlot->setFlat(true);
    m_fileTypeAloneSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_v8Column->layout()->addWidget(m_fileTypeAloneSlot);

    // The long item texts read better one under the other.
    for (RadioGroup* longItems :
         {rgColor, rgDensity, rgCompMode, rgDataComp, rgFileType, rgTimeStampType}) {
        longItems->SetColumns(1);
    }

    GrBxDateTime = group("GrBxDateTime", TabSetting);
    GrBxDateTime->setTitle(Text(config.GrBxDateTimeCaption));
    DateTimePicker1 = new QDateEdit(GrBxDateTime);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateTimePicker2 = new QTimeEdit(GrBxDateTime);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btGetNow = new QPushButton(Text(config.ButtonGetNowCaption), GrBxDateTime);
    btGetNow->setObjectName(QStringLiteral("btGetNow"));
    GrBxDateTime->layout()->addWidget(DateTimePicker1);
    GrBxDateTime->layout()->addWidget(DateTimePicker2);
    GrBxDateTime->layout()->addWidget(btGetNow);

    btInitValue = new QPushButton(Text(config.ButtonInitValueCaption), TabSetting);
    btInitValue->setObjectName(QStringLiteral("btInitValue"));
    btSetting = new QPushButton(Text(config.ButtonSettingCaption), TabSetting);
    btSetting->setObjectName(QStringLiteral("btSetting"));
    // Set stays disabled here and again on each show of the window.
    btSetting->setEnabled(false);

    // Three columns: output, date and time and the buttons; print; data (the V-8: its own).
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    grid->addWidget(GrBxOutput, 0, 0);
    grid->addWidget(GrBxDateTime, 2, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btInitValue);
    buttons->addWidget(btSetting);
    grid->addLayout(buttons, 3, 0);
    grid->addWidget(GrBxPrint, 0, 1, 4, 1);
    grid->addWidget(GrBxData, 0, 2, 4, 1);
    // GrBxData and m_v8Column share one grid cell; ShowGroups shows only one of them for any
    // layout.
    grid->addWidget(m_v8Column, 0, 2, 4, 1);
    grid->setRowStretch(1, 1);
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
}

void TFormSettings::BuildFirmwarePage() {
    firmwarePage = new FirmwarePage(m_session, m_dialogs);
    TabFirmUpdate = firmwarePage;
    PageControl1->addTab(TabFirmUpdate, Text(Config().TabFirmUpdateCaption));
    // A busy transfer disables Close through TransferPageBusy.
    connect(firmwarePage, &FirmwarePage::Busy, this, &TFormSettings::TransferPageBusy);
}

void TFormSettings::BuildHeaderFooterPage() {
    headerFooterPage = new HeaderFooterPage(m_session, m_dialogs);
    TabHeaderEdit = headerFooterPage;
    PageControl1->addTab(TabHeaderEdit, Text(Config().RadioHeaderFooterCaption));
    connect(headerFooterPage, &HeaderFooterPage::Busy, this, &TFormSettings::TransferPageBusy);
}

void TFormSettings::BuildCapturePage() {
    const AppConfig& config = Config();
    TabCapSetting = new QWidget;
    TabCapSetting->setObjectName(QStringLiteral("TabCapSetting"));
    PageControl1->addTab(TabCapSetting, Text(config.TabCapSettingCaption));
    auto* layout = new QVBoxLayout(TabCapSetting);
    GroupMonitorSelecct = new QGroupBox(Text(config.GroupMonitorSelecct), TabCapSetting);
    ComboDisplay = new QComboBox(GroupMonitorSelecct);
    ComboDisplay->setObjectName(QStringLiteral("ComboDisplay"));
    (new QVBoxLayout(GroupMonitorSelecct))->addWidget(ComboDisplay);
    GroupPosColorSelect = new QGroupBox(Text(config.GroupPosColorSelect), TabCapSetting);
    ComboColor = new QComboBox(GroupPosColorSelect);
    ComboColor->setObjectName(QStringLiteral("ComboColor"));
    (new QVBoxLayout(GroupPosColorSelect))->addWidget(ComboColor);
    ButtonOK = new QPushButton(Text(config.ButtonOK), TabCapSetting);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    layout->addWidget(GroupMonitorSelecct);
    layout->addWidget(GroupPosColorSelect);
    layout->addWidget(ButtonOK, 0, Qt::AlignRight);
    layout->addStretch();
}

void TFormSettings::BuildModePages() {
    // The staff pages keep fixed English texts.
    servicePage = new ServicePage(m_session, m_dialogs);
    TabService = servicePage;
    LbTempStatus = servicePage->LbTempStatus;
    PageControl1->addTab(TabService, QStringLiteral("Service"));
    // Takes the device page made in the constructor, so this must run after it.
    factoryPage = new FactoryPage(m_session, m_dialogs, *m_devicePage);
    TabFactory = factoryPage;
    PageControl1->addTab(TabFactory, QStringLiteral("Factory"));
    connect(factoryPage, &FactoryPage::Busy, this, &TFormSettings::TransferPageBusy);
    // On V8, or before any layout, the new colour capability is ignored; R30 and T30 layouts show
    // rgNoColor only while the board is colour capable.
    connect(factoryPage, &FactoryPage::ColourCapabilityChanged, this, [this] {
        if (m_layout != device::Model::V8 && m_layout != device::Model::None) {
            rgNoColor->setVisible(m_session.View().colourCapable);
        }
    });
    qcPage = new QcPage(m_session, m_dialogs);
    TabQC = qcPage;
    PageControl1->addTab(TabQC, QStringLiteral("QC"));
    connect(qcPage, &QcPage::ColourChosen, this,
            [this](int colour) { rgColor->SetItemIndex(colour); });
    // The QC scan test hides the window while it runs and closes it through btCloseClick
    // afterwards.
    connect(qcPage, &QcPage::HideWindow, this, [this] { hide(); });
    connect(qcPage, &QcPage::CloseWindow, this, &TFormSettings::btCloseClick);
}

// ---------------------------------------------------------------- layouts

void TFormSettings::ClearSettingItems() {
    // Every group is emptied before a layout fills the ones it uses, so no item from a previous
    // model remains.
    for (RadioGroup* group : {rgColor, rgDensity, rgMargin, rgPaperSize, rgTimeStamp, rgCompMode,
                              rgDataComp, rgFileType, rgTimeStampType, rgOrientation, rgResolution,
                              rgHeaderFooter, rgCheckErase, rgNoColor}) {
        group->ClearItems();
    }
}

// Paper size and compression mode have the same items on every model.
void TFormSettings::FillCommonItems() {
    const AppConfig& c = Config();
    rgPaperSize->setTitle(Text(c.RadioPaperSizeCaption));
    rgPaperSize->SetItems(Items({c.RadioPaperSizeItem1, c.RadioPaperSizeItem2}));
    rgCompMode->setTitle(Text(c.RadioCompModeCaption));
    rgCompMode->SetItems(Items({c.RadioCompModeItem1, c.RadioCompModeItem2}));
}

// v8Only covers the margin, stamp, stamp type and orientation groups and the V8 column. rgNoColor
// needs both r30Groups and a colour-capable board.
void TFormSettings::ShowGroups(bool output, bool v8Only, bool data, bool r30Groups) {
    GrBxOutput->setVisible(output);
    for (RadioGroup* group : {rgMargin, rgTimeStamp, rgTimeStampType, rgOrientation}) {
        group->setVisible(v8Only);
    }
    m_v8Column->setVisible(v8Only);
    GrBxData->setVisible(data);
    rgHeaderFooter->setVisible(r30Groups);
    rgCheckErase->setVisible(r30Groups);
    rgNoColor->setVisible(r30Groups && m_session.View().colourCapable);
}

// Moves rgFileType between the V8 column's slot and the data group only when its parent has to
// change. It is shown again because changing a widget's parent hides it.
void TFormSettings::PlaceFileType(bool alone) {
    QWidget* target = alone ? m_fileTypeAloneSlot : GrBxData;
    if (rgFileType->parentWidget() != target) {
        rgFileType->setParent(target);
        target->layout()->addWidget(rgFileType);
        rgFileType->show();
    }
    m_fileTypeAloneSlot->setVisible(alone);
}

void TFormSettings::LayoutV8() {
    const AppConfig& c = Config();
    m_layout = device::Model::V8;
    FillCommonItems();
    rgColor->setTitle(Text(c.RadioColorCaption));
    rgColor->SetItems(Items({c.RadioColorItem1, c.RadioColorItem2}));
    rgDensity->setTitle(Text(c.RadioDensityCaption));
    rgDensity->SetItems(Items({c.RadioDensityItem1, c.RadioDensityItem2}));
    rgMargin->setTitle(Text(c.RadioMarginCaption));
    rgMargin->SetItems(Items({c.RadioMarginItem1, c.RadioMarginItem2}));
    rgTimeStamp->setTitle(Text(c.RadioTimeStampCaption));
    rgTimeStamp->SetItems(Items({c.RadioTimeStampItem1, c.RadioTimeStampItem2}));
    rgTimeStampType->setTitle(Text(c.RadioTSTypeCaption));
    rgTimeStampType->SetItems(Items({c.RadioTSTypeItem1, c.RadioTSTypeItem2, c.RadioTSTypeItem3}));
    rgOrientation->setTitle(Text(c.RadioOrientationCaption));
    rgOrientation->SetItems(Items({c.RadioOrientationItem1, c.RadioOrientationItem2}));
    // The V-8 saves JPEG and PNG only.
    rgFileType->setTitle(Text(c.RadioFileTypeCaption));
    rgFileType->SetItems(Items({c.RadioFileTypeItem1, c.RadioFileTypeItem2}));
    // The V8 lists paper sizes in one column, and R30 uses two.
    rgPaperSize->SetColumns(1);
    rgCompMode->setEnabled(true);
    // Shows output and the V8 groups, hides the data group and the R30 groups.
    ShowGroups(true, true, false, false);
    PlaceFileType(true);
    SetPageVisible(TabCapSetting, false);
    SetPageVisible(TabHeaderEdit, false);
    SetPageVisible(TabSecurity, true);
    securityPage->SetReprintRowVisible(false);
    emit PanelLayoutChanged({device::Model::V8, true, true, true, false, false});
}

void TFormSettings::LayoutR30() {
    const AppConfig& c = Config();
    m_layout = device::Model::R30;
    FillCommonItems();
    rgDataComp->setTitle(Text(c.RadioCompModeCaption));
    rgDataComp->SetItems(Items({c.RadioCompModeItem1, c.RadioCompModeItem2}));
    rgFileType->setTitle(Text(c.RadioFileTypeCaption));
    // The R30 layout offers a third file type that the V8 lacks.
    rgFileType->SetItems(Items({c.RadioFileTypeItem1, c.RadioFileTypeItem2, c.RadioFileTypeItem3}));
    rgResolution->setTitle(Text(c.RadioResolutionCaption));
    rgResolution->SetItems(Items({c.RadioResolutionItem1, c.RadioResolutionItem2}));
    rgHeaderFooter->setTitle(Text(c.RadioHeaderFooterCaption));
    // Header/footer and check-erase reuse the margin item texts.
    rgHeaderFooter->SetItems(Items({c.RadioMarginItem1, c.RadioMarginItem2}));
    rgCheckErase->setTitle(Text(c.RadioCheckEraseCaption));
    rgCheckErase->SetItems(Items({c.RadioMarginItem1, c.RadioMarginItem2}));
    rgNoColor->setTitle(Text(c.RadioNoColorCaption));
    rgNoColor->SetItems(Items({c.RadioNoColorItem1, c.RadioNoColorItem2}));
    rgNoColor->SetColumns(2);
    rgPaperSize->SetColumns(2);
    // Only the wide board lets the ratios be chosen.
    const bool wide = m_session.View().modelCode == protocol::kWideBoardModelCode;
    rgCompMode->setEnabled(wide);
    rgDataComp->setEnabled(wide);
    ShowGroups(false, false, true, true);
    PlaceFileType(false);
    SetPageVisible(TabCapSetting, false);
    SetPageVisible(TabHeaderEdit, true);
    SetPageVisible(TabSecurity, true);
    securityPage->SetReprintRowVisible(true);
    emit PanelLayoutChanged({device::Model::R30, true, false, true, true, false});
}

// Builds on the R30 layout and then adds the output group and the capture page. PanelLayoutChanged
// is therefore emitted twice, first for R30 and then for T30, so the last one seen is T30's.
void TFormSettings::LayoutT30() {
    const AppConfig& c = Config();
    LayoutR30();
    m_layout = device::Model::T30;
    rgColor->setTitle(Text(c.RadioColorCaption));
    rgColor->SetItems(Items({c.RadioColorItem1, c.RadioColorItem2}));
    rgDensity->setTitle(Text(c.RadioDensityCaption));
    rgDensity->SetItems(Items({c.RadioDensityItem1, c.RadioDensityItem2}));
    GrBxOutput->setVisible(true);
    m_capturePage->Fill();
    SetPageVisible(TabCapSetting, true);
    emit PanelLayoutChanged({device::Model::T30, true, true, true, false, true});
}

// ---------------------------------------------------------------- pages

void TFormSettings::SetPageVisible(QWidget* page, bool visible) {
    // A page not in the tab widget is ignored.
    const int index = PageControl1->indexOf(page);
    if (index >= 0) PageControl1->setTabVisible(index, visible);
}

// A page not in the tab widget counts as not visible.
bool TFormSettings::PageVisible(QWidget* page) const {
    const int index = PageControl1->indexOf(page);
    return index >= 0 && PageControl1->isTabVisible(index);
}

void TFormSettings::SetActivePage(QWidget* page) {
    PageControl1->setCurrentWidget(page);
}

QWidget* TFormSettings::ActivePage() const {
    return PageControl1->currentWidget();
}

// If the device page is the current tab of a visible window, the first visible tab after it is
// selected before it is hidden. If no visible tab follows, the current page is left as it is.
void TFormSettings::LeaveDevicePage() {
    if (isVisible() && ActivePage() == TabSetting) {
        for (int i = PageControl1->indexOf(TabSetting) + 1; i < PageControl1->count(); ++i) {
            if (PageControl1->isTabVisible(i)) {
                PageControl1->setCurrentIndex(i);
                break;
            }
        }
    }
    SetPageVisible(TabSetting, false);
    btClose->setEnabled(true);
}

void TFormSettings::ShowDevicePage() {
    SetPageVisible(TabSetting, true);
    SetActivePage(TabSetting);
}

// Hides the pages that depend on the model and puts the firmware page in front.
void TFormSettings::ShowUpdateModePages() {
    SetPageVisible(TabCapSetting, false);
    SetPageVisible(TabHeaderEdit, false);
    SetPageVisible(TabSecurity, false);
    SetPageVisible(TabFirmUpdate, true);
    SetActivePage(TabFirmUpdate);
}

// ---------------------------------------------------------------- session reports

void TFormSettings::SetBoardDateTime(int year, int month, int day, int hour, int minute) {
    // The board's own time is no change of the user's: Set stays as it is.
    const QSignalBlocker dateBlocker(DateTimePicker1);
    const QSignalBlocker timeBlocker(DateTimePicker2);
    DateTimePicker1->setDate(QDate(year, month, day));
    // Seconds are set to zero, since the board reports only hours and minutes.
    DateTimePicker2->setTime(QTime(hour, minute, 0));
}

// Adds one second. A wrap past midnight (23:59:59 to 00:00:00 makes after less than before) also
// moves the date on by one day, with signals blocked as in SetBoardDateTime.
void TFormSettings::AdvanceClock() {
    const QSignalBlocker dateBlocker(DateTimePicker1);
    const QSignalBlocker timeBlocker(DateTimePicker2);
    const QTime before = DateTimePicker2->time();
    const QTime after = before.addSecs(1);
    DateTimePicker2->setTime(after);
    if (after < before) DateTimePicker1->setDate(DateTimePicker1->date().addDays(1));
}

void TFormSettings::SetCertificationStatus(bool enabled) {
    servicePage->SetCertificationStatus(enabled);
}

// The groups are cleared first, so model None leaves the device page with no items.
void TFormSettings::ApplyModelLayout(device::Model model) {
    ClearSettingItems();
    switch (model) {
        case device::Model::V8:
            LayoutV8();
            break;
        case device::Model::R30:
        case device::Model::R35:
            LayoutR30();
            break;
        case device::Model::T30:
            LayoutT30();
            break;
        case device::Model::None:
            break;
    }
}

void TFormSettings::EnableClose() {
    btClose->setEnabled(true);
}

// Only on the T30 does the value matter: 0 enables the colour group and any other value disables
// it.
void TFormSettings::FollowColourProhibition(int value) {
    if (m_session.View().CurrentModel() == device::Model::T30) rgColor->setEnabled(value == 0);
}

void TFormSettings::EnableCloseAndUpdate() {
    btClose->setEnabled(true);
    firmwarePage->EnableUpdate();
}

// Close is disabled while any transfer page is busy, and the state is passed on as
// TransferRunning.
void TFormSettings::TransferPageBusy(bool busy) {
    btClose->setEnabled(!busy);
    emit TransferRunning(busy);
}

void TFormSettings::ClearTransferPages() {
    firmwarePage->Clear();
    headerFooterPage->Clear();
}

// ---------------------------------------------------------------- actions

void TFormSettings::btSettingClick() {
    m_devicePage->Apply();
}

// The refresh runs only when a hidden window is being shown, before QDialog::setVisible, so the
// pages are current when they appear. The stay-on-top flag is set for T30 before showing, because
// changing window flags on a visible window hides it. Other models are raised after showing
// instead.
void TFormSettings::setVisible(bool visible) {
    if (visible && !isVisible()) {
        const bool keepOnTop = m_layout == device::Model::T30;
        emit AboutToShow(keepOnTop);
        if (m_layout != device::Model::None) m_devicePage->ShowMirrors();
        m_capturePage->ShowChoices();
        firmwarePage->ShowVersions();
        btSetting->setEnabled(false);
        if (ActivePage() == TabSecurity) securityPage->RefreshVolumes();
        qcPage->ResetQcPage();
        factoryPage->UpdateShippingItems();
        setWindowFlag(Qt::WindowStaysOnTopHint, keepOnTop);
    }
    QDialog::setVisible(visible);
    if (visible && m_layout != device::Model::T30) raise();
}

void TFormSettings::ShowPage(int index) {
    // Coming to the device or capture page shows the board's values and the main window's choices.
    QWidget* page = PageControl1->widget(index);
    // Mirrors are shown only once a model layout exists.
    if (page == TabSetting && m_layout != device::Model::None) m_devicePage->ShowMirrors();
    if (page == TabCapSetting) m_capturePage->ShowChoices();
    // Memory sticks come and go while the window is hidden or on another page.
    if (page == TabSecurity) securityPage->RefreshVolumes();
    // Opening the factory page resets its label.
    if (page == TabFactory) factoryPage->ResetFactoryLabel();
}

// A failed save of the test plan is reported, but the window still hides and Closed is still
// emitted.
void TFormSettings::btCloseClick() {
    const AppConfig& config = Config();
    ClearTransferPages();
    if (config.QCMode != 0) {
        const SaveResult saved = SaveTestPlan(qcPage->TestPlan());
        if (!saved.ok) {
            m_dialogs.Message(QString::fromStdString(saved.error), QStringLiteral("Error"),
                              platform::Icon::None, this);
        }
    }
    if (config.FactoryMode != 0) factoryPage->ResetFactoryLabel();
    hide();
    emit Closed();
}

// The event is ignored so Qt does not close the window itself; btCloseClick does the hiding.
void TFormSettings::closeEvent(QCloseEvent* event) {
    // The title bar's close acts as the Close button; the window is never destroyed.
    event->ignore();
    btCloseClick();
}

}  // namespace deskmate::settings
