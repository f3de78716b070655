// The service, factory and QC pages against the in-process board simulator: each page follows
// its mode file, and every command goes out as the board receives it.
#include <stdlib.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "BoardAppFixture.h"
#include "OffscreenScreens.h"
#include "platform/ProfileFile.h"
#include "settings/FactoryPage.h"
#include "settings/QcPage.h"
#include "settings/RadioGroup.h"
#include "settings/SecurityPage.h"
#include "settings/ServicePage.h"

using namespace guifixture;
using deskmate::protocol::Code;
using deskmate::sim::Direction;
using deskmate::sim::Fault;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// Runs during static initialisation, before any window in this file is built.
const bool kScreenSet = UseOffscreenScreens();

// Writes the mode files, starts the app on a simulated board, and marks with `from` where each
// check's host traffic begins.
class StaffPages : public WithBoard {
  protected:
    // Mode files beside the application, read before the windows are made.
    void ModeFiles(bool service, bool factory, const std::string& qc, bool english = false) {
        ASSERT_TRUE(m_dir.isValid());
        const fs::path folder = m_dir.path().toStdString();
        if (english) {
            fs::copy_file(DESKMATE_SOURCE_DIR "/resources/ini/ENG/Vantor_dm.ini",
                          folder / "Vantor_dm.ini");
        }
        // Without boolalpha a bool streams as 1 or 0, which is the form the mode keys are written
        // in.
        std::ofstream(folder / "Service.ini") << "[Service]\nServiceMode=" << service << "\n";
        std::ofstream(folder / "Factory.ini") << "[Factory]\nFactoryMode=" << factory << "\n";
        // The qc text is appended unchanged after the [QC] header, so each test writes its own
        // keys.
        std::ofstream(folder / "QC.ini") << "[QC]\n" << qc;
        // The config must load here, before Open creates the windows.
        settings::LoadAppConfig(folder);
    }
    void Open(const char* product) {
        StartWithBoard(product);
        Main().Session().StopPanelPoll();
        Settings().show();
        platform::PumpEvents();
        // `from` is taken only after the startup answers are handled, so startup queries never
        // appear in Sent().
        WaitUntilAnswersHandled();
        from = board->Records().size();
        dialogs.Clear();
    }
    // The packets the host wrote since `from`, from the code on (no length, no checksum).
    std::vector<Bytes> Sent(bool withStatus = false) const {
        std::vector<Bytes> packets;
        for (const auto& record : board->Records()) {
            if (record.direction != Direction::HostToBoard || record.index < from) continue;
            // Status packets (code 10) are left out by default so command sequences compare
            // exactly. Count asks for them.
            if (!withStatus && record.code == 10) continue;
            packets.emplace_back(record.bytes.begin() + 5, record.bytes.end());
        }
        return packets;
    }
    // Compares each packet's first byte, its code, including status packets.
    int Count(int code) const {
        int count = 0;
        for (const Bytes& packet : Sent(true)) count += packet[0] == code;
        return count;
    }
    // Builds expected texts from ASCII literals.
    QString Fixed(const char* text) const { return QString::fromLatin1(text); }

    // Tests reset this before each step of a loop so that Sent() covers only that step.
    std::size_t from = 0;
    QTemporaryDir m_dir;
};

TEST_F(StaffPages, EachPageIsShownOnlyByItsModeFile) {
    // Service and QC are on and factory is off, so exactly those two pages show.
    ModeFiles(true, false, "QCMode=1\n");
    Open("R-30T");
    EXPECT_TRUE(Settings().PageVisible(Settings().TabService));
    EXPECT_FALSE(Settings().PageVisible(Settings().TabFactory));
    EXPECT_TRUE(Settings().PageVisible(Settings().TabQC));
}

TEST_F(StaffPages, CertificationFollowsTheBoardsAnswer) {
    ModeFiles(true, false, "QCMode=0\n");
    Open("R-30T");
    settings::ServicePage& page = *Settings().servicePage;
    // Each click sends a set command followed by a query. The label changes only once the board's
    // answer arrives, hence the polling.
    QTest::mouseClick(page.BtTempCertEnable, Qt::LeftButton);
    EXPECT_TRUE(Eventually([&] { return page.LbTempStatus->text() == Fixed("Enable"); }));
    QTest::mouseClick(page.BtTempCertDisable, Qt::LeftButton);
    EXPECT_TRUE(Eventually([&] { return page.LbTempStatus->text() == Fixed("Disable"); }));
    // The simulator logs the last query a moment after the host has written it.
    EXPECT_TRUE(Eventually([&] { return Sent().size() >= 4; }));
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{35, 1}, {35}, {35, 0}, {35}}));
}

TEST_F(StaffPages, EveryShippingDestinationSendsTheSameConfirmation) {
    ModeFiles(false, true, "QCMode=0\n");
    Open("R-30T");  // firmware V10.02: the factory-flag steps run
    settings::FactoryPage& page = *Settings().factoryPage;
    ASSERT_EQ(page.rgShippingdestination->ItemCount(), 3) << "R-30U offered from firmware 8";
    // The three destinations send the same eight packets except for the byte after code 43.
    for (int item : {0, 1, 2}) {
        SCOPED_TRACE(item);
        from = board->Records().size();
        dialogs.Clear();
        page.rgShippingdestination->SetItemIndex(item);
        QTest::mouseClick(page.btShipDestSet, Qt::LeftButton);
        // Item 2 sends 2 and items 0 and 1 send 0. For example, item 1 gives {43, 0}.
        const std::uint8_t prohibition = item == 2 ? 2 : 0;
        EXPECT_EQ(Sent(), (std::vector<Bytes>{{34, 0xFF, 0xFF, 0x01},
                                              {34},
                                              {44, 1},
                                              {44},
                                              {43, prohibition},
                                              {43},
                                              {44, 0},
                                              {44}}));
        EXPECT_EQ(Texts(), std::vector<QString>{Fixed("Complete!")});
    }
    // Unselected, and a board that never confirms.
    page.rgShippingdestination->SetItemIndex(-1);
    dialogs.Clear();
    QTest::mouseClick(page.btShipDestSet, Qt::LeftButton);
    page.rgShippingdestination->SetItemIndex(0);
    board->InjectFault(Fault::Stall, 2, 34);
    QTest::mouseClick(page.btShipDestSet, Qt::LeftButton);
    EXPECT_EQ(Texts(), (std::vector<QString>{Fixed("Not Selected"), Fixed("Failed. Try Again.")}));
}

TEST_F(StaffPages, FactoryResetClearsTheStripsResetsAndWritesTheDefaults) {
    ModeFiles(false, true, "QCMode=0\n");
    Open("R-30T");
    // The board and the app's record both start at paper size 1, so the reset has a non-default
    // value to put back.
    board->SetSetting(Code::PaperSize, 1);
    Rec().paperSize = 1;
    settings::FactoryPage& page = *Settings().factoryPage;
    QTest::mouseClick(page.BtFactoryReset, Qt::LeftButton);

    const std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 4u);
    // 4097 bytes are the code byte, the four letters and 4092 zero bytes.
    EXPECT_EQ(sent[0].size(), 4097u);
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 5), (Bytes{40, 'L', 'S', 'H', 'F'}));
    EXPECT_TRUE(std::all_of(sent[0].begin() + 5, sent[0].end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(sent[1], (Bytes{13, 6}));
    EXPECT_EQ(sent[2], (Bytes{13, 0}));
    EXPECT_EQ(sent[3], (Bytes{20, 0})) << "the paper size back to its default";
    EXPECT_EQ(page.LbFactoryReset->text(), Fixed("Complete"));
    EXPECT_EQ(page.ProgressBar3->value(), 100);
    EXPECT_EQ(board->Setting(Code::PaperSize), 0);
    EXPECT_TRUE(Settings().btClose->isEnabled());

    // One failed block on code 40 makes the next reset report an error.
    board->InjectFault(Fault::BlockFailed, 1, 40);
    QTest::mouseClick(page.BtFactoryReset, Qt::LeftButton);
    EXPECT_EQ(page.LbFactoryReset->text(), Fixed("[Error] Try again."));
    // Closing the window readies the page again.
    Settings().btCloseClick();
    EXPECT_EQ(page.LbFactoryReset->text(), Fixed("Ready"));
}

TEST_F(StaffPages, InspectionRunsThePlanWithTheIniWaitsAndReportsAFailedSlot) {
    // Slot 0 Memory(Mono) for 2 s, slot 1 Print(Mono) for 1 s; the rest None for 0 s.
    ModeFiles(false, false,
              "QCMode=1\nTestItem[0]=1\nTestItem[1]=3\nTestWait[0]=0\nTestWait[1]=2\n"
              "TestWait[3]=1\n");
    Open("V-8");
    settings::QcPage& page = *Settings().qcPage;
    Settings().SetActivePage(Settings().TabQC);
    platform::PumpEvents();
    ASSERT_TRUE(page.GBInspection->isVisible());
    EXPECT_EQ(page.ComboBoxTest[1]->currentText(), Fixed("Print(Mono)"));
    // The board shows an error once it has been asked to print.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const Bytes& packet : Sent()) {
            if (packet == Bytes{13, 2}) board->SetError(3);
        }
    });
    watch.start(5);
    QTest::mouseClick(page.btTestExecute, Qt::LeftButton);
    watch.stop();

    // The sequence stops at {13, 2}, {14, 1}, so nothing runs after the failed slot.
    const std::vector<Bytes> expected = {{13, 0}, {14, 0}, {13, 1}, {14, 0}, {13, 2}, {14, 1}};
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(Count(10), 3) << "two for Memory(Mono), the first of Print(Mono) fails it";
    EXPECT_EQ(Texts(), std::vector<QString>{Fixed("Please check and retry inspection.")});
    // The failed slot's combo is marked red and the slot that passed stays white.
    EXPECT_NE(page.ComboBoxTest[1]->styleSheet().indexOf(Fixed("red")), -1);
    EXPECT_NE(page.ComboBoxTest[0]->styleSheet().indexOf(Fixed("white")), -1);

    // Closing the window keeps the plan in QC.ini.
    page.ComboBoxTest[7]->setCurrentIndex(5);
    Settings().btCloseClick();
    const platform::ProfileFile qc(fs::path(m_dir.path().toStdString()) / "QC.ini");
    EXPECT_EQ(qc.ReadInteger("QC", "TestItem[7]", -9), 5);
    EXPECT_EQ(qc.ReadInteger("QC", "TestItem[1]", -9), 3);
}

TEST_F(StaffPages, ConfirmationShowsShippingSettingsAndWhiteReference) {
    // No TestScan key is written, so the scan group stays hidden.
    ModeFiles(false, false, "QCMode=1\nWHLevel=5\n");
    Open("R-30T");
    settings::QcPage& page = *Settings().qcPage;
    EXPECT_FALSE(page.GBInspection->isVisibleTo(&page));
    EXPECT_FALSE(page.GroupBoxTestScan->isVisibleTo(&page)) << "TestScan=0";
    board->SetShippingValue(42);
    QTest::mouseClick(page.btConfirmExecute, Qt::LeftButton);

    // A shipping value of 42 is shown as "unknown42 min.", while 0xFFFF below gives "OK".
    EXPECT_EQ(page.EditShipping->text(), Fixed("unknown42 min."));
    EXPECT_EQ(page.EditSettings->text(), Fixed("OK"));
    EXPECT_EQ(page.MemoConfirm->toPlainText(), QString());
    EXPECT_EQ(page.EditReference->text(), Fixed("OK"));
    EXPECT_FALSE(page.ProgressBar4->isVisible());
    const std::vector<Bytes> sent = Sent();
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 5),
              (std::vector<Bytes>{{34}, {148}, {77, 5}, {13, 10}, {77}}));
    EXPECT_EQ(sent.back(), Bytes{140});

    // A setting away from its default.
    board->SetSetting(Code::EraseReminder, 1);
    // Querying code 42 refreshes the app's copy before the next confirmation, which then reports
    // the setting as NG and lists it in the memo.
    Main().Session().Query(42, device::RetryKind::None);
    WaitUntilAnswersHandled();
    board->SetShippingValue(0xFFFF);
    QTest::mouseClick(page.btConfirmExecute, Qt::LeftButton);
    EXPECT_EQ(page.EditShipping->text(), Fixed("OK"));
    EXPECT_EQ(page.EditSettings->text(), Fixed("NG"));
    EXPECT_EQ(page.MemoConfirm->toPlainText(), Fixed("NG:Check Erace\n"));
}

TEST_F(StaffPages, ScanTestScansInTestModeAndPutsTheColourBack) {
    ModeFiles(false, false, "QCMode=1\nTestScan=1\n");
    Open("T-30T");
    settings::QcPage& page = *Settings().qcPage;
    Settings().SetActivePage(Settings().TabQC);
    platform::PumpEvents();
    EXPECT_TRUE(page.GroupBoxTestScan->isVisible());
    // Colour mode is set to 1 on the board and read back through query 14, so the scan has a
    // non-default colour to restore.
    board->SetSetting(Code::ColorMode, 1);
    Main().Session().Query(14, device::RetryKind::None);
    WaitUntilAnswersHandled();
    // Resetting `from` keeps the refresh query out of the packets compared below.
    from = board->Records().size();
    bool t30DuringScan = true;
    int scans = 0;
    // The real scan is replaced by a counter. It records isT30 and checks that the settings window
    // is hidden while the scan runs.
    page.SetColourScan([&] {
        ++scans;
        t30DuringScan = Rec().isT30;
        EXPECT_FALSE(Settings().isVisible());
    });
    QTest::mouseClick(page.BtnTestScan, Qt::LeftButton);
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(t30DuringScan) << "the test scan offers no projector capture";
    EXPECT_TRUE(Rec().isT30);
    // The colour setting goes to 0 around {76, 1}/{76, 0} and back to 1 at the end. Only one
    // status packet is sent.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{140}, {14, 0}, {76, 1}, {76, 0}, {14, 1}}));
    EXPECT_EQ(Count(10), 1);
    EXPECT_FALSE(Settings().isVisible());
    EXPECT_TRUE(page.BtnTestScan->isEnabled());
}

// The security page and the three staff pages on the V-8 and T-30 layouts in both languages:
// every text fits its control inside the page. With DESKMATE_SHOT_DIR set each page is saved
// there as a picture.
struct PagesCase {
    const char* product;
    // Chooses whether ModeFiles copies the ENG ini beside the app.
    bool english;
};

// The StaffPages fixture run once for each PagesCase given below.
class EveryPage : public StaffPages, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(EveryPage, FitsItsTexts) {
    const PagesCase& c = GetParam();
    // All three modes are on, and TestScan, WHLevel and TestItem make the optional groups show, so
    // every control is measured.
    ModeFiles(true, true, "QCMode=1\nTestScan=1\nWHLevel=5\nTestItem[0]=1\n", c.english);
    Open(c.product);
    // A long volume label gives the security page a wide entry to fit. The path is never written
    // to.
    Settings().securityPage->SetVolumeSource([] {
        return QList<settings::LockVolume>{
            {QStringLiteral("STICK (/media/user/STICK)"), QStringLiteral("/media/user/STICK")}};
    });
    const std::pair<QWidget*, const char*> pages[] = {{Settings().TabSecurity, "security"},
                                                      {Settings().TabService, "service"},
                                                      {Settings().TabFactory, "factory"},
                                                      {Settings().TabQC, "qc"}};
    for (const auto& [page, name] : pages) {
        SCOPED_TRACE(name);
        Settings().SetActivePage(page);
        platform::PumpEvents();
        // A visible button must be at least as wide as its size hint and lie wholly inside the
        // page. mapTo places its corner in page coordinates.
        for (auto* button : page->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(page)) continue;
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_TRUE(
                page->rect().contains(QRect(button->mapTo(page, QPoint(0, 0)), button->size())))
                << button->objectName().toStdString() << " lies outside the page";
        }
        for (auto* label : page->findChildren<QLabel*>()) {
            // Word-wrapped labels are skipped, since their width hint does not bound them.
            if (!label->isVisibleTo(page) || label->wordWrap()) continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        for (auto* group : page->findChildren<QGroupBox*>()) {
            if (!group->isVisibleTo(page) || group->title().isEmpty()) continue;
            // The title must fit with 8 pixels to spare.
            EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()) + 8)
                << group->title().toStdString();
        }
        if (const QByteArray dir = qgetenv("DESKMATE_SHOT_DIR"); !dir.isEmpty()) {
            // For example, the security page on T-30T in English is saved as
            // security-T30T-ENG.png.
            const QString file =
                QStringLiteral("%1/%2-%3-%4.png")
                    .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(name),
                         QString::fromLatin1(c.product).remove(u'-'),
                         c.english ? QStringLiteral("ENG") : QStringLiteral("JPN"));
            EXPECT_TRUE(Settings().grab().save(file));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryPage,
                         ::testing::Values(PagesCase{"V-8", false}, PagesCase{"V-8", true},
                                           PagesCase{"T-30T", false}, PagesCase{"T-30T", true}),
                         [](const auto& info) {
                             // Test names such as V8JPN or T30TENG drop the hyphen, because
                             // googletest parameter names may contain only letters, digits and
                             // underscores.
                             std::string name = info.param.product;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + (info.param.english ? "ENG" : "JPN");
                         });

}  // namespace
