// The device page against the in-process board simulator: what Set sends for what the user did,
// and what a write failing in the middle of Set leaves behind.
#include <stdlib.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <limits>

#include "BoardAppFixture.h"
#include "BoardSentinel.h"
#include "OffscreenScreens.h"
#include "settings/CapturePage.h"
#include "settings/DevicePage.h"
#include "settings/RadioGroup.h"

using namespace guifixture;
using deskmate::protocol::Code;
using deskmate::settings::RadioGroup;
using deskmate::sim::BoardModel;
using deskmate::sim::Direction;
using deskmate::sim::Fault;
using Bytes = std::vector<std::uint8_t>;

namespace {

const bool kScreenSet = UseOffscreenScreens();

class DevicePage : public WithBoard {
  protected:
    // The board identified, nothing polling, the settings window up (not modal) with its
    // pickers on the board's clock.
    void OpenSettings(const char* product) { OpenSettings(*BoardModel::ForName(product)); }
    void OpenSettings(const BoardModel& model) {
        StartWithBoard(model);
        Main().Session().StopPanelPoll();
        Main().Session().StopClock();
        Main().Session().StopScreenKeeper();
        Settings().SetBoardDateTime(Rec().year, Rec().month, Rec().day, Rec().hour, Rec().minute);
        Settings().show();
        platform::PumpEvents();
    }

    // Clicks the item's circle: a radio button takes clicks on its circle and text only.
    static void ClickItem(RadioGroup* group, int item) {
        QRadioButton* button = group->findChildren<QRadioButton*>().at(item);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Presses Set and waits until the board has read and answered every packet Set wrote.
    void PressSet() {
        QTest::mouseClick(Settings().btSetting, Qt::LeftButton);
        to = Barrier();
    }
    // The packets the host wrote between Mark() and the end of PressSet(), without their
    // checksum (after the length field).
    std::vector<Bytes> Sent() const {
        std::vector<Bytes> packets;
        for (const auto& record : board->Records()) {
            if (record.direction == Direction::HostToBoard && record.index >= from &&
                record.index < to) {
                Bytes packet = record.bytes;
                packet.erase(packet.begin() + 4);
                packets.push_back(std::move(packet));
            }
        }
        return packets;
    }
    void Mark() {
        Barrier();
        from = board->RecordCount();
        to = std::numeric_limits<std::size_t>::max();
    }

    // The simulator logs a packet when it has read it from the link, a moment after the host's
    // write returned: a log that shows every packet answered may still miss the last one
    // written. Returns the log index of the sentinel's own query: the packets below it are all
    // the host wrote before.
    std::size_t Barrier() {
        const auto sentinel = deskmate::testing::AwaitSentinel(*board, [&] {
            EXPECT_TRUE(
                Main().Session().Query(protocol::ToByte(Code::Versions), device::RetryKind::None));
        });
        EXPECT_TRUE(sentinel) << "the board did not answer the versions query";
        return sentinel.value_or(board->RecordCount());
    }

    std::size_t from = 0;
    std::size_t to = std::numeric_limits<std::size_t>::max();
};

int Item(RadioGroup* group) {
    return group->ItemIndex();
}

}  // namespace

TEST_F(DevicePage, SetStaysDisabledUntilTheUserTouchesAControl) {
    OpenSettings("R-30T");
    EXPECT_FALSE(Settings().btSetting->isEnabled());
    // The board's clock and the seconds ticking are no change of the user's.
    Settings().SetBoardDateTime(2025, 1, 2, 3, 4);
    Settings().AdvanceClock();
    EXPECT_FALSE(Settings().btSetting->isEnabled());

    ClickItem(Settings().rgCheckErase, 1);
    EXPECT_TRUE(Settings().btSetting->isEnabled());
    // Showing again puts back the board's values and disables Set.
    Settings().hide();
    Settings().show();
    EXPECT_FALSE(Settings().btSetting->isEnabled());
    EXPECT_EQ(Item(Settings().rgCheckErase), Rec().eraseReminder.load());

    Settings().DateTimePicker2->setTime(Settings().DateTimePicker2->time().addSecs(60));
    EXPECT_TRUE(Settings().btSetting->isEnabled());
    Settings().hide();
    Settings().show();
    QTest::mouseClick(Settings().btGetNow, Qt::LeftButton);
    EXPECT_TRUE(Settings().btSetting->isEnabled());
}

TEST_F(DevicePage, OnlyThePaperSizeChangedOnAnR30SendsOnePacket) {
    OpenSettings("R-30T");
    const int paper = Rec().paperSize;
    Mark();
    ClickItem(Settings().rgPaperSize, 1 - paper);
    PressSet();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{2, 0, 0, 0, 20, static_cast<std::uint8_t>(1 - paper)}}));
    EXPECT_EQ(Rec().paperSize, 1 - paper);
    EXPECT_FALSE(Settings().isVisible()) << "a Set that went through closes the window";
    EXPECT_EQ(board->Setting(Code::PaperSize), 1 - paper);
}

TEST_F(DevicePage, AfterTheClockMovedAMinuteTheDateTimeFollowsTheSetting) {
    OpenSettings("R-30T");
    const int paper = Rec().paperSize;
    Settings().show();
    // The identification's date answer puts the pickers back on the board's clock: it must be
    // in and handled before the clock moves.
    Barrier();
    WaitUntilAnswersHandled();
    for (int second = 0; second < 60; ++second) Settings().AdvanceClock();
    Mark();
    ClickItem(Settings().rgPaperSize, 1 - paper);
    PressSet();
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{2, 0, 0, 0, 20, static_cast<std::uint8_t>(1 - paper)}));
    EXPECT_EQ(sent[1].at(4), 18);
    EXPECT_EQ(sent[1].at(0), 7);
}

TEST_F(DevicePage, AV8ReportingPdfShowsPngAndSetSendsPng) {
    OpenSettings("V-8");
    board->SetSetting(Code::ImageFileType, 2);
    ASSERT_TRUE(Main().Session().Query(16, device::RetryKind::None));
    ASSERT_TRUE(Eventually([&] { return Rec().imageFileType == 2; }));
    Settings().hide();
    Settings().show();
    EXPECT_EQ(Settings().rgFileType->ItemCount(), 2);
    EXPECT_EQ(Item(Settings().rgFileType), 1);
    Mark();
    ClickItem(Settings().rgFileType, 0);
    ClickItem(Settings().rgFileType, 1);
    PressSet();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{2, 0, 0, 0, 16, 1}}));
    EXPECT_EQ(board->Setting(Code::ImageFileType), 1);
}

TEST_F(DevicePage, ReadTheCurrentTimeThenSetSendsThatMinute) {
    OpenSettings("R-30T");
    Settings().Device().SetTimeSource(
        [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)); });
    Mark();
    QTest::mouseClick(Settings().btGetNow, Qt::LeftButton);
    PressSet();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{7, 0, 0, 0, 18, 0xE8, 0x07, 0x03, 0x05, 0x0E, 0x07}}));
    // The board's clock as the board then reports it.
    EXPECT_TRUE(Eventually([&] { return Rec().year == 2024 && Rec().minute == 7; }));
}

class MonochromeBoard : public DevicePage, public ::testing::WithParamInterface<const char*> {};

TEST_P(MonochromeBoard, NeverShowsNorSendsTheColourProhibition) {
    BoardModel model = *BoardModel::ForName(GetParam());
    model.colorProhibition = 2;
    OpenSettings(model);
    EXPECT_FALSE(Rec().colourCapable);
    EXPECT_TRUE(Settings().rgNoColor->isHidden());
    EXPECT_FALSE(Settings().rgPaperSize->isHidden());
    Mark();
    QTest::mouseClick(Settings().btInitValue, Qt::LeftButton);
    EXPECT_EQ(Item(Settings().rgNoColor), 0) << "restored while hidden";
    PressSet();
    for (const Bytes& packet : Sent()) EXPECT_NE(packet.at(4), 43);
    EXPECT_EQ(board->Setting(Code::ColorProhibition), 2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MonochromeBoard, ::testing::Values("R-30T", "T-30T"),
                         [](const auto& info) {
                             return info.param[0] == 'R' ? std::string("R30") : std::string("T30");
                         });

TEST_F(DevicePage,
       AFailureOnTheThirdSettingKeepsTheFirstTwoAndTheWindowOpenThenTheRetrySetsTheRest) {
    OpenSettings("R-30T");
    const int paper = Rec().paperSize, format = Rec().imageFileType, resolution = Rec().resolution;
    ClickItem(Settings().rgPaperSize, 1 - paper);
    ClickItem(Settings().rgFileType, format == 0 ? 1 : 0);
    ClickItem(Settings().rgResolution, 1 - resolution);
    // The board takes the image format, then no more: the resolution's write times out.
    board->InjectFault(Fault::StopReading, 1, protocol::ToByte(Code::ImageFileType));
    Mark();
    EXPECT_FALSE(Settings().Device().Apply());
    EXPECT_TRUE(Settings().isVisible());
    EXPECT_EQ(Rec().paperSize, 1 - paper);
    EXPECT_EQ(Rec().imageFileType, format == 0 ? 1 : 0);
    EXPECT_EQ(Rec().resolution, resolution);
    EXPECT_TRUE(Main().Session().SettingsRetryActive());
    EXPECT_TRUE(Main().Session().Connected());

    // The board reads again before the retry: Set runs again by itself and ends the job.
    board->ClearFault(Fault::StopReading);
    ASSERT_TRUE(Eventually([&] { return !Settings().isVisible(); }));
    EXPECT_TRUE(Eventually([&] { return board->Setting(Code::Resolution) == 1 - resolution; }));
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Main().Session().Connected());
}

TEST_F(DevicePage, ASecondFailureEndsTheConnectionWithMsgWriteErrAndTheWindowStaysOpen) {
    OpenSettings("R-30T");
    ClickItem(Settings().rgResolution, 1 - Rec().resolution);
    board->InjectFault(Fault::StopReading);
    EXPECT_FALSE(Settings().Device().Apply());
    ASSERT_TRUE(Eventually([&] { return !Main().Session().Connected(); }));
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Settings().isVisible());
    EXPECT_TRUE(Settings().btClose->isEnabled());
    board->ClearFault(Fault::StopReading);
}

TEST_F(DevicePage, RestoreDefaultsPutsTheLayoutsDefaultsAndSetSendsThem) {
    OpenSettings("T-30T");
    QTest::mouseClick(Settings().btInitValue, Qt::LeftButton);
    EXPECT_TRUE(Settings().btSetting->isEnabled());
    EXPECT_EQ(Item(Settings().rgColor), 0);
    EXPECT_EQ(Item(Settings().rgFileType), 1);
    EXPECT_EQ(Item(Settings().rgHeaderFooter), 1);
    EXPECT_EQ(Item(Settings().rgDataComp), 1);
    PressSet();
    EXPECT_FALSE(Settings().isVisible());
    EXPECT_EQ(board->Setting(Code::ImageFileType), 1);
    EXPECT_EQ(board->Setting(Code::HeaderFooterPrinting), 1);
    EXPECT_EQ(board->Setting(Code::Resolution), 0);
}

TEST_F(DevicePage, TheCapturePageListsTheMonitorsAndOkGivesTheMarkersTheNewColour) {
    OpenSettings("T-30T");
    EXPECT_TRUE(Settings().PageVisible(Settings().TabCapSetting));
    EXPECT_EQ(Settings().ComboColor->count(), 5);
    Settings().SetActivePage(Settings().TabCapSetting);
    Settings().ComboColor->setCurrentIndex(2);
    QTest::mouseClick(Settings().ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(Settings().isVisible());
    EXPECT_EQ(Main().MarkerColourIndex(), 2);
    EXPECT_TRUE(Main().MarkersShown());
    EXPECT_EQ(Windows().Markers().Colour(), QColor(Qt::green));
}

// Every layout in both languages: the groups the layout shows, and every text on the device page
// fits its control at the window's fixed size. With DESKMATE_SHOT_DIR set the page is also saved
// there as a picture.
struct LayoutCase {
    const char* product;
    const char* language;  // "JPN": the built-in texts; "ENG": the English Vantor_dm.ini
};

class EveryLayout : public DevicePage, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(EveryLayout, ShowsItsGroupsWithNoTextClipped) {
    const LayoutCase& c = GetParam();
    QTemporaryDir configDir;
    ASSERT_TRUE(configDir.isValid());
    if (std::string(c.language) == "ENG") {
        ASSERT_TRUE(QFile::copy(DESKMATE_SOURCE_DIR "/resources/ini/ENG/Vantor_dm.ini",
                                configDir.filePath(QStringLiteral("Vantor_dm.ini"))));
    }
    settings::LoadAppConfig(configDir.path().toStdString());
    OpenSettings(c.product);
    const QString product = QString::fromLatin1(c.product);

    const bool v8 = product == QStringLiteral("V-8");
    const bool t30 = product.startsWith(QStringLiteral("T-30"));
    EXPECT_EQ(!Settings().GrBxOutput->isHidden(), !product.startsWith(QStringLiteral("R-30")));
    EXPECT_EQ(!Settings().rgMargin->isHidden(), v8);
    EXPECT_EQ(!Settings().GrBxData->isHidden(), !v8);
    EXPECT_EQ(!Settings().rgNoColor->isHidden(), !v8);
    EXPECT_EQ(Settings().PageVisible(Settings().TabCapSetting), t30);
    EXPECT_EQ(Settings().PageVisible(Settings().TabHeaderEdit), !v8);
    EXPECT_EQ(Settings().rgFileType->ItemCount(), v8 ? 2 : 3);

    for (auto* button : Settings().TabSetting->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(Settings().TabSetting)) continue;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
        EXPECT_TRUE(Settings().TabSetting->rect().contains(
            QRect(button->mapTo(Settings().TabSetting, QPoint(0, 0)), button->size())))
            << button->text().toStdString() << " lies outside the page";
    }
    for (auto* group : Settings().TabSetting->findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(Settings().TabSetting) || group->title().isEmpty()) continue;
        EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title()) + 8)
            << group->title().toStdString();
    }

    if (const QByteArray dir = qgetenv("DESKMATE_SHOT_DIR"); !dir.isEmpty()) {
        const QString name = QStringLiteral("%1/device-page-%2-%3.png")
                                 .arg(QString::fromLocal8Bit(dir), product.left(4).remove('-'),
                                      QString::fromLatin1(c.language));
        EXPECT_TRUE(Settings().grab().save(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryLayout,
                         ::testing::Values(LayoutCase{"V-8", "JPN"}, LayoutCase{"V-8", "ENG"},
                                           LayoutCase{"R-30T", "JPN"}, LayoutCase{"R-30T", "ENG"},
                                           LayoutCase{"T-30T", "JPN"}, LayoutCase{"T-30T", "ENG"}),
                         [](const auto& info) {
                             std::string name = info.param.product;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + info.param.language;
                         });
