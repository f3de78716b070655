// The main panel, the model selection and the program's messages with no board attached.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include "GuiFixture.h"
#include "device/AppEvent.h"
#include "main/InstanceMessages.h"
#include "main/QtTranslations.h"
#include "platform/SingleInstanceChannel.h"
#include "settings/RadioGroup.h"

using namespace guifixture;
using deskmate::main::PanelPosition;
using deskmate::main::VersionTitle;

namespace {

// A transport whose board never arrives; it counts what the session asks of it.
struct Idle {
    // Counts the session's calls to open; the transport functions below capture nothing, so they
    // reach these counters as static members, and fixtures reset them before each start.
    static inline int opens = 0;
    static inline int closes = 0;
    static inline int writes = 0;
};

// Builds a transport on which init, close and write succeed, open succeeds only for one vendor and
// product pair, and listen never takes a callback, so the session can open the link but no packet
// ever comes back from it.
client::TransportApi IdleTransport() {
    client::TransportApi api;
    api.init = [](TovelNotify, TovelNotify) -> int32_t { return 0; };
    api.unInit = []() -> int32_t { return 0; };
    api.open = [](uint16_t vendor, uint16_t product) -> int32_t {
        ++Idle::opens;
        // Answers 0 for this one vendor and product pair and 1 for any other pair.
        return vendor == 0x1335 && product == 0x1006 ? 0 : 1;
    };
    api.close = []() -> int32_t {
        ++Idle::closes;
        return 0;
    };
    // The data callback is dropped and 1 returned, so nothing can reach the session through this
    // transport.
    api.listen = [](TovelDataCallback) -> int32_t { return 1; };
    api.closeListen = []() -> int32_t { return 1; };
    // Counts each write and discards the bytes; a test that asserts zero writes proves that
    // nothing went out without a board.
    api.write = [](const void*, uint32_t, uint32_t, TovelProgress) -> int32_t {
        ++Idle::writes;
        return 0;
    };
    return api;
}

// Fixture with the idle transport started, the tray offered and no board, so every test begins
// with the panel in its unconnected state.
class MainWindow : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // The counters are static and outlive the previous test; resetting them before Start makes
        // a count of 1 mean one call during this start.
        Idle::opens = Idle::closes = Idle::writes = 0;
        Start(IdleTransport());
    }
};

}  // namespace

TEST(PanelPlacement, FivePercentInFromTheTopRightCorner) {
    EXPECT_EQ(PanelPosition({1920, 1080}, 210), QPoint(1614, 54));
    EXPECT_EQ(PanelPosition({1366, 768}, 210), QPoint(1088, 38));  // 1366 - int(278.3)
    EXPECT_EQ(VersionTitle(QStringLiteral("2.2.0.0")), QStringLiteral("V2.2"));
    EXPECT_EQ(VersionTitle(QStringLiteral("10.3")), QStringLiteral("V10.3"));
}

// Right after start the link was opened exactly once and the panel waits hidden in the tray, with
// the settings window's device tab kept out of view.
TEST_F(MainWindow, StartsHiddenInTheTrayWithTheLinkOpenAndTheDeviceTabHidden) {
    EXPECT_EQ(Idle::opens, 1);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().WithoutTray());
    EXPECT_EQ(Main().windowTitle(), QStringLiteral("VANTOR Lumaslate SoftWare"));
    EXPECT_FALSE(Settings().PageVisible(Settings().TabSetting));
    EXPECT_FALSE(Settings().PageVisible(Settings().TabService)) << "no Service.ini";
    EXPECT_EQ(Settings().size(), QSize(537, 455));
    EXPECT_EQ(Settings().PageControl1->size(), QSize(529, 380));
}

TEST_F(MainWindow, PanelHasItsControlsWhereTheyBelong) {
    main::TFormMain& m = Main();
    EXPECT_EQ(m.size(), QSize(210, 82));
    EXPECT_TRUE(m.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The placement is the one PanelPosition computes from the primary screen, so both tests break
    // together if the rule changes.
    EXPECT_EQ(m.pos(), PanelPosition(QGuiApplication::primaryScreen()->geometry().size(), 210));
    EXPECT_EQ(m.SpBtColorScan->geometry(), QRect(15, 21, 40, 40));
    EXPECT_EQ(m.SpBtFeed->geometry(), QRect(85, 23, 40, 40));
    EXPECT_EQ(m.SpBtSetting->geometry(), QRect(155, 23, 40, 40));
    EXPECT_EQ(m.SpBtCtrlPanel->size(), QSize(40, 44));
    EXPECT_TRUE(m.SpBtCtrlPanel->isHidden());
    EXPECT_TRUE(m.SpBtMark->isHidden());
    EXPECT_EQ(m.SpBtHelp->geometry(), QRect(157, 3, 16, 16));
    EXPECT_EQ(m.SpBtMinimum->geometry(), QRect(175, 3, 16, 16));
    EXPECT_EQ(m.SpBtClose->geometry(), QRect(193, 3, 16, 16));
    EXPECT_EQ(m.LabelVerTitle->pos(), QPoint(123, 5));
    EXPECT_EQ(m.LabelVerTitle->text(), QStringLiteral("V2.2"));
    EXPECT_EQ(m.LabelDevice->pos(), QPoint(5, 67));
    EXPECT_EQ(m.SpBtFeed->toolTip(), QStringLiteral("フィード"));
    EXPECT_EQ(m.SpBtClose->toolTip(), QStringLiteral("終了"));
    // Tray menu: settings, show, separator, exit.
    const QList<QAction*> items = m.PopupMenu1->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("設定"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("表示"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("終了"));
    EXPECT_FALSE(m.SpBtColorScan->icon().pixmap(40, 40).isNull());
}

// Clearing the record for each button makes the count of one message per button; the write count
// is checked once at the end, so any button that sent anything fails the test.
TEST_F(MainWindow, BigButtonsWithoutABoardAskForTheCableAndSendNothing) {
    for (QToolButton* button : {Main().SpBtColorScan, Main().SpBtFeed, Main().SpBtCtrlPanel}) {
        dialogs.Clear();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(dialogs.Record().size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(dialogs.Record()[0].text, QStringLiteral("USBケーブルを接続してください."));
        EXPECT_EQ(dialogs.Record()[0].caption, QStringLiteral("確認"));
    }
    EXPECT_EQ(Idle::writes, 0);
}

// Help whose page no browser takes (the offscreen platform has none) says where the page is,
// rather than leaving the button looking dead.
TEST_F(MainWindow, HelpNamesItsPageWhenNoBrowserOpensIt) {
    dialogs.Clear();
    QTest::mouseClick(Main().SpBtHelp, Qt::LeftButton);
    ASSERT_EQ(dialogs.Record().size(), 1u);
    // Only the ends of the text are checked, because the middle holds the help folder's path,
    // which depends on where the build tree lies.
    EXPECT_TRUE(dialogs.Record()[0].text.endsWith(QStringLiteral("/help/JPN/index.html")))
        << dialogs.Record()[0].text.toStdString();
    EXPECT_TRUE(dialogs.Record()[0].text.startsWith(QStringLiteral("ヘルプを表示する")));
}

// Qt's own dialogs speak the interface's language: Japanese texts bring Qt's Japanese.
TEST_F(MainWindow, QtsOwnTextsFollowTheInterfacesLanguage) {
    // The lambda asks for the translation afresh on each call, so it sees whichever Qt translator
    // is installed at that moment.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    // Precondition: no Japanese Qt translation is installed before this test switches to one.
    ASSERT_EQ(cancel(), QStringLiteral("Cancel"));
    ASSERT_TRUE(deskmate::main::InstallQtTranslations(QStringLiteral("JPN")));
    EXPECT_EQ(cancel(), QStringLiteral("キャンセル"));
    // Installing ENG must bring the English text back, which shows the Japanese translator was
    // replaced rather than added on top.
    EXPECT_TRUE(deskmate::main::InstallQtTranslations(QStringLiteral("ENG")));
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

TEST_F(MainWindow, TrayMenuWithoutABoardOffersTheModelSelection) {
    // Runs the menu's opening handler directly so the entries get the enabled states they have
    // when the menu opens.
    Main().PopupMenuOpening();
    EXPECT_FALSE(Main().PopList1->isEnabled()) << "show needs a board";
    EXPECT_TRUE(Main().PopList3->isEnabled());
    Main().PopList3->trigger();
    EXPECT_TRUE(Windows().ModelSelect().isVisible());
    EXPECT_EQ(Windows().ModelSelect().windowTitle(), QStringLiteral("機種選択"));
    EXPECT_EQ(Windows().ModelSelect().rgModelSelect->Items(),
              (QStringList{QStringLiteral("Lumaslate R-30/R-35"), QStringLiteral("Snapslate T-30"),
                           QStringLiteral("Ideawall V-8")}));
    EXPECT_EQ(Windows().ModelSelect().rgModelSelect->ItemIndex(), 0);
}

// Each case is a model picked in the model selection and what the settings window must then show;
// the R-30 comes last so the panel's buttons checked afterwards are its layout.
TEST_F(MainWindow, ModelSelectionPreparesTheSettingsWindowForTheModel) {
    struct Case {
        int item;
        bool headerFooter, capture;
        // Pointer to the settings window's member holding the tab that must be the active page for
        // this model.
        QWidget* settings::TFormSettings::*active;
        const char* label;
        device::Model model;
    } cases[] = {
        {2, false, false, &settings::TFormSettings::TabFirmUpdate, "Ideawall V-8",
         device::Model::V8},
        {1, true, true, &settings::TFormSettings::TabCapSetting, "Snapslate T-30T",
         device::Model::T30},
        {0, true, false, &settings::TFormSettings::TabHeaderEdit, "Lumaslate R-30T",
         device::Model::R30},
    };
    for (const Case& c : cases) {
        Windows().ModelSelect().ShowByUser();
        Windows().ModelSelect().rgModelSelect->SetItemIndex(c.item);
        QTest::mouseClick(Windows().ModelSelect().BtModelSelect, Qt::LeftButton);
        EXPECT_FALSE(Windows().ModelSelect().isVisible());
        EXPECT_TRUE(Settings().isVisible());
        EXPECT_EQ(Settings().PageVisible(Settings().TabHeaderEdit), c.headerFooter) << c.item;
        EXPECT_EQ(Settings().PageVisible(Settings().TabCapSetting), c.capture) << c.item;
        EXPECT_EQ(Settings().ActivePage(), Settings().*c.active) << c.item;
        EXPECT_EQ(Main().LabelDevice->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(Rec().CurrentModel(), c.model);
        EXPECT_FALSE(Main().Session().Connected());
        // Closing the settings window each round lets the next ShowByUser start from a closed
        // window, as a user would.
        Settings().btCloseClick();
    }
    // The layouts chose the panel's buttons: the R-30 shows the control panel, not feed.
    EXPECT_FALSE(Main().SpBtCtrlPanel->isHidden());
    EXPECT_TRUE(Main().SpBtFeed->isHidden());
}

TEST_F(MainWindow, CloseOnlyHidesAndExitEndsWithCodeZero) {
    Main().show();
    QTest::mouseClick(Main().SpBtClose, Qt::LeftButton);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(exitCode.has_value());
    Main().show();
    // Only the explicit exit path ends the program; closing the window, like the close button,
    // just hides it and leaves closing unset.
    Main().close();  // any other close hides as well
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Rec().closing);

    // An unsaved image: No keeps the application, Yes ends it.
    imagewin::ReceivedSheet sheet;
    sheet.body = QImage(40, 30, QImage::Format_RGB888);
    sheet.body.fill(Qt::white);
    sheet.scanWidth = 40;
    sheet.scanHeight = 30;
    Windows().Image().ComposeAndDisplay(sheet);
    Windows().Image().show();
    // The queued No is the answer to the question PopList2 raises; the application keeps running
    // and exactly that one question was asked.
    dialogs.QueueAnswer(platform::Answer::No);
    Main().PopList2->trigger();
    EXPECT_FALSE(exitCode.has_value());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              QStringLiteral("画像が保存されていません。アプリケーションを終了していいですか？"));
    dialogs.QueueAnswer(platform::Answer::Yes);
    Main().PopList2->trigger();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(Rec().closing);
    // Exit closes the board link once, even though the earlier No went through the same path.
    EXPECT_EQ(Idle::closes, 1);
}

// A fresh UUID in the channel name keeps it apart from any other instance or test run on the same
// machine.
TEST_F(MainWindow, SecondStartAndRemovalToolReachTheRunningInstance) {
    const QString name =
        QStringLiteral("deskmate-gui-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    platform::SingleInstanceChannel channel(name);
    // This channel claims the name first, so it plays the running instance that the second start
    // must reach.
    ASSERT_EQ(channel.ClaimOrNotify(device::UM_SHOW_PANEL),
              platform::SingleInstanceChannel::Claim::First);
    main::RouteInstanceMessages(channel, Main());

    // The first instance has handled the request once the session reports it.
    int requests = 0;
    // The counter is connected before the second start so the forwarded request cannot be missed.
    QObject::connect(&Main().Session().Panel(), &device::PanelSignals::ShowRequested, &Main(),
                     [&requests] { ++requests; });
    // A second start with no board attached: no message, the panel stays in the tray.
    platform::SingleInstanceChannel second(name);
    EXPECT_EQ(second.ClaimOrNotify(device::UM_SHOW_PANEL),
              platform::SingleInstanceChannel::Claim::AlreadyRuns);
    ASSERT_TRUE(Eventually([&] { return requests == 1; }));
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(dialogs.Record().empty());

    // The removal tool's message alone ends the running instance with code 0 and closes the link
    // exactly once.
    ASSERT_TRUE(platform::SingleInstanceChannel::Send(name, device::UM_RELEASE_DEVICE));
    ASSERT_TRUE(Eventually([&] { return exitCode.has_value(); }));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(Rec().closing);
    EXPECT_EQ(Idle::closes, 1);
}

// A desktop without a tray (a bare X server, some window managers).
class WithoutTray : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // trayOffered is cleared before Start so the application comes up already knowing there is
        // no tray.
        trayOffered = false;
        Start(IdleTransport());
    }
};

TEST_F(WithoutTray, PanelStaysWithOneTitleBandAndItsCloseButtonExits) {
    ASSERT_TRUE(Main().WithoutTray());
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().windowFlags().testFlag(Qt::FramelessWindowHint)) << "a second title bar";
    EXPECT_EQ(Main().LabelDevice->text(), QStringLiteral("本体が接続されていません"));
    EXPECT_EQ(Main().SpBtClose->toolTip(), QStringLiteral("終了"));
    // The panel's own menu offers the exit too.
    EXPECT_TRUE(Main().PopupMenu1->actions().contains(Main().PopList2));
    QTest::mouseClick(Main().SpBtClose, Qt::LeftButton);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(Rec().closing);
}

TEST_F(WithoutTray, WindowManagerCloseExitsAndASecondStartBringsAMinimisedPanelBack) {
    Main().SpBtMinimumClick();
    // Minimising may either minimise or hide the window, depending on the platform; both count.
    EXPECT_TRUE(Main().isMinimized() || !Main().isVisible());
    // A second start with no board: without a tray the panel is the way in, so it comes back.
    device::PostAppEvent(&Main(), device::UM_SHOW_PANEL);
    // Without a tray the request must both show and un-minimise the panel, since a minimised panel
    // would stay out of reach.
    ASSERT_TRUE(Eventually([&] { return Main().isVisible() && !Main().isMinimized(); }));
    EXPECT_FALSE(exitCode.has_value());
    Main().close();  // Alt+F4 or the window manager's close
    EXPECT_EQ(exitCode, 0);
}

// A desktop whose tray is not there when the application starts (a session still coming up, or
// none at all): the tray is tried again, but beside the board, whose link is open from the start.
class TrayNotThereYet : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        Idle::opens = Idle::closes = Idle::writes = 0;
        // The tray is missing at start, and trayAttempts = 5 makes the application keep retrying
        // it instead of deciding at once.
        trayOffered = false;
        trayAttempts = 5;
        Start(IdleTransport());
    }
};

TEST_F(TrayNotThereYet, ATrayThatComesLaterIsUsedAndTheLinkDidNotWaitForIt) {
    // The link is opened once during Start, before the tray retries end, so opening the board is
    // not held back by the tray.
    EXPECT_EQ(Idle::opens, 1) << "the link waited for the tray attempts";
    EXPECT_FALSE(Main().WithoutTray());
    // Offering the tray mid-run lets a later retry find it; the panel then uses the tray icon and
    // stays out of windowed mode.
    trayOffered = true;
    ASSERT_TRUE(Eventually([&] { return Main().TrayIconDeskmate->isVisible(); }));
    EXPECT_FALSE(Main().WithoutTray());
}

TEST_F(TrayNotThereYet, NoTrayAtAllLeavesThePanelAsAWindowOnceTheAttemptsAreSpent) {
    EXPECT_EQ(Idle::opens, 1) << "the link waited for the tray attempts";
    EXPECT_FALSE(Main().WithoutTray());
    Main().RestoreTray();  // as a board identified meanwhile does
    // With the tray never offered, windowed mode is reached only once the retries run out, not at
    // the first failure.
    ASSERT_TRUE(Eventually([&] { return Main().WithoutTray(); }));
    EXPECT_TRUE(Main().isVisible());
    EXPECT_FALSE(Main().TrayIconDeskmate->isVisible());
}

TEST_F(TrayNotThereYet, MinimiseBeforeAnyTrayIsFoundGoesToTheTaskBarAndStaysThere) {
    Main().RestoreTray();  // a board identified meanwhile: the panel comes up
    Main().ShowPanel();
    ASSERT_FALSE(Main().WithoutTray());
    Main().SpBtMinimumClick();
    // Hidden now, the panel would have no icon to come back by.
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().isMinimized());
    ASSERT_TRUE(Eventually([&] { return Main().WithoutTray(); }));
    // The retries ending later switch to windowed mode without raising the minimised panel again.
    EXPECT_TRUE(Main().isMinimized()) << "the end of the tray attempts brought the panel up again";
}

TEST_F(MainWindow, TrayClickAndDoubleClickShowAndHideThePanel) {
    ASSERT_FALSE(Main().isVisible());
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}) {
        // Emitting activated stands for the user's click; each reason toggles, the first emission
        // showing the panel and the second hiding it.
        emit Main().TrayIconDeskmate->activated(reason);
        EXPECT_TRUE(Main().isVisible()) << reason;
        emit Main().TrayIconDeskmate->activated(reason);
        EXPECT_FALSE(Main().isVisible()) << reason;
    }
    EXPECT_FALSE(Main().Session().PanelPollActive()) << "no board to poll";
    EXPECT_EQ(Main().TrayIconDeskmate->toolTip(),
              QStringLiteral("DESKMATE\n本体が接続されていません"));
}

// What the user is told when no board has arrived shortly after the start, by what libusb says.
class NoBoardNotice : public AppTest {
  protected:
    // Replaces the USB probe with a fixed answer and shortens the no-board wait to 20 ms, then
    // waits for the notice and pumps events so any dialog it posts is recorded.
    void StartAndWaitForTheNotice(main::UsbAccess access) {
        usbProbe = [access] { return access; };
        noBoardWaitMs = 20;
        Start(IdleTransport());
        ASSERT_TRUE(Eventually([&] { return !Main().LastNotice().isEmpty(); }));
        platform::PumpEvents();
    }
};

TEST_F(NoBoardNotice, ABoardThisUserCannotOpenIsSaidOnceWithWhatToDo) {
    // A board present but not openable for this user gives one message box naming the driver setup
    // tool, and it is the same text kept as the last notice.
    StartAndWaitForTheNotice({main::UsbAccess::State::CannotOpen, "LIBUSB_ERROR_ACCESS"});
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].contains(QStringLiteral("Drvsetup")));
    EXPECT_EQ(Texts()[0], Main().LastNotice());
    EXPECT_EQ(dialogs.Record()[0].caption, QStringLiteral("確認"));
}

TEST_F(NoBoardNotice, NoBoardOnTheBusIsATrayNotificationNotAMessage) {
    // A board missing from the bus and no USB at all give the same notice, and neither opens a
    // message box.
    for (auto state : {main::UsbAccess::State::NotListed, main::UsbAccess::State::NoUsb}) {
        StartAndWaitForTheNotice({state, {}});
        EXPECT_EQ(Main().LastNotice(),
                  QStringLiteral("本体が見つかりません。USBケーブルで本体とパソコンをつなぎ、本体の"
                                 "電源を入れてください。"));
        EXPECT_TRUE(dialogs.Record().empty());
    }
}

TEST_F(NoBoardNotice, WithoutATrayItGoesToTheDesktopsNotificationsElseToAPanelWindow) {
    const QString text = QStringLiteral(
        "本体が見つかりません。USBケーブルで本体とパソコンをつなぎ、本体の電源を入れてください。");
    // With a notification service the notice goes only to the desktop; without one it also appears
    // in a non-modal panel window, and in both cases the desktop got the text exactly once.
    for (const bool service : {true, false}) {
        SCOPED_TRACE(service);
        trayOffered = false;
        notificationService = service;
        desktopNotices.clear();
        StartAndWaitForTheNotice({main::UsbAccess::State::NotListed, {}});
        EXPECT_EQ(desktopNotices, std::vector<QString>{text});
        QMessageBox* notice = Main().PanelNotice();
        if (service) {
            EXPECT_TRUE(notice == nullptr || !notice->isVisible());
            continue;
        }
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(notice->isModal()) << "the panel stays usable";
        EXPECT_EQ(notice->text(), text);
        EXPECT_TRUE(dialogs.Record().empty());
    }
}

TEST_F(MainWindow, WindowsHaveAnIconAndBelongToTheirLauncher) {
    // Sets the window icon and the desktop file name that the launcher path below is built from.
    main::ApplyApplicationIdentity(QStringLiteral("2.2.0.0"));
    EXPECT_FALSE(Main().windowIcon().isNull());
    // The launcher the package installs carries the same name and starts this program.
    QFile launcher(QStringLiteral(DESKMATE_SOURCE_DIR "/packaging/desktop/") +
                   QGuiApplication::desktopFileName() + QStringLiteral(".desktop"));
    ASSERT_TRUE(launcher.open(QIODevice::ReadOnly)) << launcher.fileName().toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(launcher.readAll()).contains(QStringLiteral("\nExec=Vantor_dm\n")));
}

// The help pages are looked up in the build tree under share/, the place an installation would put
// them.
TEST(HelpPages, EachWindowHasAPageInBothLanguages) {
    // The build tree is laid out as an installation: share/ beside bin/.
    const QDir help(QStringLiteral(DESKMATE_BINARY_DIR "/share/deskmate/help"));
    for (const char* language : {"ENG", "JPN"}) {
        for (const char* page : {"index.html", "panel.html", "control-panel.html", "settings.html",
                                 "model-select.html", "troubleshooting.html"}) {
            QFile file(help.filePath(QString::fromLatin1(language) + QLatin1Char('/') +
                                     QString::fromLatin1(page)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language << "/" << page;
            const QString text = QString::fromUtf8(file.readAll());
            EXPECT_TRUE(text.contains(QStringLiteral("</html>"))) << language << "/" << page;
            // Every page links back to the contents; no link points to a page that is missing.
            static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)\""));
            for (const auto& match : link.globalMatch(text)) {
                // Each link is resolved inside the same language folder as the page that holds it,
                // so both language trees must carry every linked page.
                EXPECT_TRUE(QFileInfo::exists(help.filePath(QString::fromLatin1(language) +
                                                            QLatin1Char('/') + match.captured(1))))
                    << language << "/" << page << " -> " << match.captured(1).toStdString();
            }
        }
    }
}

// Yes, No and the title bar must be told apart: No and the title bar both end with Rejected, and
// only ClosedWithoutAnswer separates them.
TEST_F(MainWindow, ComposeQuestionTellsYesNoAndClosedApart) {
    main::TfrmMsg& msg = Windows().FrmMsg();
    EXPECT_EQ(msg.size(), QSize(232, 82));
    EXPECT_EQ(msg.windowTitle(), QStringLiteral("投影画像合成"));
    EXPECT_EQ(msg.Button1->geometry(), QRect(20, 48, 89, 25));
    EXPECT_EQ(msg.Button2->text(), QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(msg.Button1->toolTip(), QStringLiteral("投影画像とシート面の取り込み"));
    // Button tooltips must appear after a 100 ms delay, set through the style on the button
    // itself.
    EXPECT_EQ(msg.Button1->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, msg.Button1),
              100);
    msg.show();
    // Just after show no button has been pressed, so the dialog reports itself as closed without
    // an answer until one is.
    EXPECT_TRUE(msg.ClosedWithoutAnswer());
    QTest::mouseClick(msg.Button2, Qt::LeftButton);
    EXPECT_FALSE(msg.ClosedWithoutAnswer());
    EXPECT_EQ(msg.result(), QDialog::Rejected);
    msg.show();
    // reject() stands for the title bar's close; it ends with the same Rejected result as No but
    // sets ClosedWithoutAnswer again.
    msg.reject();  // the title bar
    EXPECT_TRUE(msg.ClosedWithoutAnswer());
}
