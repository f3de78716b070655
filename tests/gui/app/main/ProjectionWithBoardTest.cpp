// Projection mode of the whole application against the in-process T-30 simulator, on two
// offscreen screens (the second one feeds the projector): the marker windows on the projector
// monitor, the capture of what the projector shows, the scan of a sheet that carries the
// projection and its markers, and the projector layer the image window composes from them.
#include <stdlib.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>

#include "BoardAppFixture.h"
#include "ClickWhenShown.h"
#include "OffscreenScreens.h"
#include "imagewin/LayeredDisplay.h"
#include "projector/FullScreenLayout.h"
#include "projector/MarkerPlacement.h"
#include "protocol/Codes.h"
#include "settings/CapturePage.h"
#include "sim/BoardSimulator.h"
#include "sim/ProjectedMarkers.h"
#include "sim/SheetImage.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::protocol::Code;

namespace {

const bool kScreensSet = UseOffscreenScreens(Screens::WithProjector);

const QRect kProjectorScreen(1920, 0, 1024, 768);

// What the PC projects: smooth colour ramps, so that a pixel or two of placement changes a
// colour by a level or two, not by the height of an edge.
QImage ProjectedPicture() {
    QImage picture(kProjectorScreen.size(), QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x * 180 / 1024, 30 + y * 160 / 768, 150));
    return picture;
}

class ProjectionWithBoard : public WithBoard {
  protected:
    void SetUp() override {
        WithBoard::SetUp();
        UsePrivateConfigHome();
    }
    void TearDown() override {
        if (m_projector) m_projector->close();
        WithBoard::TearDown();
    }

    void StartT30() {
        StartWithBoard("T-30L");
        // The red markers need a colour scan.
        board->SetSetting(Code::ColorMode, 1);
        platform::PumpEvents();
    }

    // A T-30 whose projector (the second monitor) shows the test picture, projection chosen.
    QImage StartProjecting() {
        StartT30();
        Main().ApplyCaptureChoice(1, 1);
        const QImage picture = ProjectedPicture();
        Project(picture);
        return picture;
    }

    // Scans a sheet on which the projection lands as an upright rectangle.
    void ScanUprightProjection(const QImage& picture, bool markers) {
        PutSheet(QPolygonF({QPointF(150, 200), QPointF(1350, 200), QPointF(1350, 900),
                            QPointF(150, 900)}),
                 picture, markers);
        ScanComposed();
    }

    // What the projector shows: a borderless window filling the projector monitor.
    void Project(const QImage& picture) {
        m_projector = std::make_unique<QLabel>();
        m_projector->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_projector->setPixmap(QPixmap::fromImage(picture));
        m_projector->setGeometry(kProjectorScreen);
        m_projector->show();
        ASSERT_TRUE(Eventually([&] { return m_projector->isVisible(); }));
        platform::PumpEvents();
    }

    // The board's sheet: a whiteboard drawing with the projection landing on `onSheet`.
    void PutSheet(const QPolygonF& onSheet, const QImage& picture, bool markers) {
        QImage sheet = board->Sheet();
        sheet = deskmate::sim::GenerateWhiteboard(sheet.width(), sheet.height(), 5);
        const deskmate::sim::ProjectedScreen projection{kProjectorScreen.size(), onSheet};
        ASSERT_TRUE(deskmate::sim::PaintProjectedPicture(sheet, projection, picture, 0.1));
        if (markers) {
            ASSERT_TRUE(deskmate::sim::PaintProjectedMarkers(sheet, projection, 1));
        }
        board->SetSheet(sheet);
    }

    // Scan with the compose question answered Yes.
    void ScanComposed() {
        const deskmate::testing::ClickWhenShown yes(Windows().FrmMsg(),
                                                    *Windows().FrmMsg().Button1);
        Main().SpBtColorScanClick();
        ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    }

    imagewin::TfrmImg& Image() { return Windows().Image(); }

  private:
    std::unique_ptr<QLabel> m_projector;
};

TEST_F(ProjectionWithBoard, MarkersStandInTheCornersOfTheChosenMonitor) {
    StartT30();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    Main().ApplyCaptureChoice(1, 1);
    ASSERT_TRUE(Windows().Markers().Shown());
    const projector::MarkerPlacement expected = projector::PlaceMarkers(kProjectorScreen);
    const projector::TfrmMakerManager& manager = Windows().Markers().Manager();
    for (int i = 0; i < 4; ++i) {
        const projector::TfrmMarker* marker = manager.Marker(i);
        EXPECT_TRUE(marker->isVisible());
        EXPECT_EQ(marker->geometry(),
                  QRect(expected.positions[std::size_t(i)], QSize(expected.side, expected.side)));
        EXPECT_EQ(marker->screen()->name(), QStringLiteral("PROJECTOR"));
        EXPECT_TRUE(marker->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The window's shape is the ring: the yellow around it and in its hole is not there.
        EXPECT_TRUE(marker->mask().contains(QPoint(expected.side / 2, 2)));
        EXPECT_FALSE(marker->mask().contains(QPoint(expected.side / 2, expected.side / 2)));
        EXPECT_FALSE(marker->mask().contains(QPoint(0, 0)));
    }
    EXPECT_EQ(manager.Marker(1)->Picture().pixel(expected.side / 2, 2), qRgb(255, 0, 0));

    // A third monitor chosen while only two are attached: the first stands in.
    Main().ApplyCaptureChoice(2, 1);
    EXPECT_EQ(Main().MonitorIndex(), 0);
    EXPECT_EQ(manager.Marker(0)->geometry().topLeft(),
              projector::PlaceMarkers(QRect(0, 0, 1920, 1080)).positions[0]);
}

TEST_F(ProjectionWithBoard, TheCapturePageListsEveryMonitorWhateverItsName) {
    StartT30();
    // The offscreen monitors are named "DISPLAY1" and "PROJECTOR": the second carries no number.
    Settings().Capture().Fill();
    EXPECT_EQ(Settings().ComboDisplay->count(), 2);
    Main().ApplyCaptureChoice(1, 1);
    Settings().Capture().ShowChoices();
    EXPECT_EQ(Settings().ComboDisplay->currentIndex(), 1);
    // The choice still captures the projector monitor.
    const QImage picture = ProjectedPicture();
    Project(picture);
    ASSERT_EQ(Windows().ImageHost().CaptureMonitor(Main().MonitorIndex()), 0);
    EXPECT_EQ(Image().CapturedScreen().convertToFormat(QImage::Format_RGB888).pixel(500, 400),
              picture.pixel(500, 400));
}

TEST_F(ProjectionWithBoard, RemovingTheBoardTurnsTheMarkersOffForGood) {
    StartT30();
    ASSERT_TRUE(Windows().Markers().Shown());
    Settings().show();  // a work window keeps the panel up
    CountGone();
    board->Unplug();
    ASSERT_TRUE(Eventually([&] { return gone == 1; }));
    platform::PumpEvents();
    EXPECT_TRUE(Main().isVisible());
    EXPECT_FALSE(Main().Topmost());
    EXPECT_FALSE(Main().MarkersShown());
    EXPECT_FALSE(Windows().Markers().Shown());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Windows().Markers().Manager().Marker(i)->isVisible());
    EXPECT_FALSE(Main().Session().ScreenKeeperActive());
    EXPECT_FALSE(Main().Session().PanelPollActive());
    EXPECT_EQ(Main().LabelDevice->text(), QStringLiteral("本体が接続されていません"));
    Settings().hide();
}

TEST_F(ProjectionWithBoard, ThePanelKeeperLooksAtThePanelsOwnCornerOnTheSecondMonitor) {
    StartT30();
    // Something else on the first monitor where the corner would be if its place were read as
    // screen-local.
    QLabel decoy;
    decoy.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QPixmap green(300, 300);
    green.fill(QColor(0, 255, 0));
    decoy.setPixmap(green);
    decoy.setGeometry(0, 0, 300, 300);
    decoy.show();
    Main().move(kProjectorScreen.topLeft() + QPoint(100, 100));
    ASSERT_TRUE(
        Eventually([&] { return Main().pos() == kProjectorScreen.topLeft() + QPoint(100, 100); }));
    platform::PumpEvents();
    Main().PanelKeeperTick();
    const QImage seen = Main().Image3->pixmap().toImage();
    ASSERT_FALSE(seen.isNull());
    EXPECT_NE(seen.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(seen.pixel(0, 0), Main().grab(QRect(0, 0, 1, 1)).toImage().pixel(0, 0));
}

TEST_F(ProjectionWithBoard, TheProjectedPictureIsRecoveredBehindTheInk) {
    const QImage picture = StartProjecting();
    const QSize sheetSize = board->Sheet().size();
    // A projector a little off square: the markers' quadrilateral is squared by the search.
    const QPolygonF onSheet(
        {QPointF(150, 200), QPointF(1350, 203), QPointF(1348, 903), QPointF(152, 900)});
    ASSERT_LT(onSheet.boundingRect().right(), sheetSize.width());
    ASSERT_LT(onSheet.boundingRect().bottom(), sheetSize.height());
    PutSheet(onSheet, picture, true);
    ScanComposed();
    ASSERT_TRUE(Texts().empty()) << Texts().front().toStdString();
    ASSERT_TRUE(Image().isVisible());
    ASSERT_TRUE(Image().Projection());
    EXPECT_EQ(Image().CapturedScreen().size(), kProjectorScreen.size());
    EXPECT_TRUE(Main().MarkersShown()) << "the markers are back on for the scan";

    // The detection found the screen where the projection landed, within a few pixels.
    const projector::MarkerCorners& found = Image().MarkerDetection();
    // The board prints its header band above the sheet it scans: the sheet's rows are below it.
    const int header = Image().Display()->Layers().At(imagewin::kHeaderLayer).image.height();
    const QRect layer = Image().Overlay().LayerRect();
    EXPECT_NEAR(layer.left(), 150, 8);
    EXPECT_NEAR(layer.top(), 200 + header, 8);
    EXPECT_NEAR(layer.right(), 1350, 8);
    EXPECT_NEAR(layer.bottom(), 902 + header, 8);
    EXPECT_NE(found.x[1], 0);

    // The flattened sheet: where the board saw no ink the projected picture shows, as the
    // projector put it there.
    QImage flat = Image().OutputImage();
    ASSERT_FALSE(flat.isNull());
    flat = flat.convertToFormat(QImage::Format_RGB888);
    // The sheet as scanned (body in place between the bands): white where the board saw no ink.
    const QImage body = Image().Display()->Layers().Base().convertToFormat(QImage::Format_RGB888);
    QTransform toSheet;
    ASSERT_TRUE(QTransform::quadToQuad(
        QPolygonF(QRectF(QPointF(0, 0), QSizeF(picture.size()))).mid(0, 4), onSheet, toSheet));
    const QTransform toScreen = toSheet.inverted();
    int compared = 0, far = 0;
    long long total = 0;
    for (int y = 230; y < 870; y += 5) {
        for (int x = 180; x < 1320; x += 5) {
            if (body.pixel(x, y + header) != qRgb(255, 255, 255)) continue;  // ink
            const QPointF onScreen = toScreen.map(QPointF(x + 0.5, y + 0.5));
            const QRgb want = picture.pixel(int(onScreen.x()), int(onScreen.y()));
            const QRgb got = flat.pixel(x, y + header);
            const int error =
                std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
            total += error;
            ++compared;
            if (error > 6) ++far;
        }
    }
    ASSERT_GT(compared, 10000);
    std::printf("compared %d mean %.2f far %d\n", compared, double(total) / compared, far);
    EXPECT_LT(double(total) / compared, 2.0);
    EXPECT_EQ(far, 0);
    // Ink stays on top of the picture.
    bool inkSeen = false;
    for (int y = 230; y < 870 && !inkSeen; y += 3)
        for (int x = 180; x < 1320 && !inkSeen; x += 3)
            if (qRed(body.pixel(x, y + header)) < 100 && qGreen(body.pixel(x, y + header)) < 100) {
                EXPECT_EQ(flat.pixel(x, y + header), body.pixel(x, y + header));
                inkSeen = true;
            }
    EXPECT_TRUE(inkSeen);
}

TEST_F(ProjectionWithBoard, ASheetWithoutMarkersPutsTheLayerAtItsDefaultPlace) {
    const QImage picture = StartProjecting();
    ScanUprightProjection(picture, false);
    ASSERT_TRUE(Texts().empty());
    const imagewin::LayerStack& layers = Image().Display()->Layers();
    const int bodyHeight = layers.At(imagewin::kBodyLayer).image.height();
    const int a = int(bodyHeight * 0.9);
    const int b = int(double(a) * 1024 / 768);
    EXPECT_EQ(Image().Overlay().Layer().size(), QSize(b, a));
    const QSize display = Image().Display()->size();
    // Below the printed header band (the simulated T-30 prints its bands).
    const int header = layers.At(imagewin::kHeaderLayer).image.height();
    EXPECT_EQ(Image().Overlay().Position(),
              QPoint(int(0.1 * display.width()), int(0.1 * display.height()) + header));
    EXPECT_EQ(layers.At(imagewin::kProjectorLayer).position, Image().Overlay().Position());
}

TEST_F(ProjectionWithBoard, CaptureTakesTheWholeMonitorOrFailsOutsideTheTable) {
    StartT30();
    const QImage picture = ProjectedPicture();
    Project(picture);
    main::ImageWindowHost& host = Windows().ImageHost();
    ASSERT_EQ(host.RefreshMonitors().size(), 2u);
    // Index 5 with two monitors, and beyond the ten-entry table.
    EXPECT_EQ(host.CaptureMonitor(5), 1);
    EXPECT_EQ(host.CaptureMonitor(10), 1);
    EXPECT_EQ(host.CaptureMonitor(-1), 1);
    ASSERT_EQ(host.CaptureMonitor(1), 0);
    const QImage captured = Image().CapturedScreen().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(captured.size(), kProjectorScreen.size());
    EXPECT_EQ(captured.pixel(100, 100), picture.pixel(100, 100));
    EXPECT_EQ(captured.pixel(1000, 700), picture.pixel(1000, 700));
}

TEST_F(ProjectionWithBoard, HandlesAppearOnPressAndDraggingTheLayerMovesIt) {
    const QImage picture = StartProjecting();
    ScanUprightProjection(picture, true);
    imagewin::LayeredDisplay* display = Image().Display();
    const imagewin::LayerStack& layers = display->Layers();
    EXPECT_FALSE(Image().HandlesShown());
    const QPoint before = Image().Overlay().Position();
    const QPoint grab = display->ToWidget(before + QPoint(300, 300));
    QTest::mousePress(display, Qt::LeftButton, {}, grab);
    EXPECT_TRUE(Image().HandlesShown());
    EXPECT_TRUE(layers.At(imagewin::kFirstHandleLayer).shown);
    QTest::mouseMove(display, grab + QPoint(20, 10));
    QTest::mouseRelease(display, Qt::LeftButton, {}, grab + QPoint(20, 10));
    const QPoint moved = Image().Overlay().Position();
    EXPECT_GT(moved.x(), before.x());
    EXPECT_GT(moved.y(), before.y());
    EXPECT_EQ(layers.At(imagewin::kProjectorLayer).position, moved);
    EXPECT_EQ(layers.At(imagewin::kFirstHandleLayer).position,
              Image().Overlay().HandleAt(projector::Handle::TopLeft));

    // The right edge's handle dragged outwards by a tenth: the layer grows by about that.
    const int width = Image().Overlay().Layer().width();
    const QPoint rightHandle = Image().Overlay().HandleAt(projector::Handle::Right) + QPoint(9, 9);
    const QPoint from = display->ToWidget(rightHandle);
    const QPoint to = display->ToWidget(rightHandle + QPoint(width / 10, 0));
    QTest::mousePress(display, Qt::LeftButton, {}, from);
    QTest::mouseMove(display, to);
    EXPECT_FALSE(display->Outline().isEmpty()) << "the red outline follows the drag";
    QTest::mouseRelease(display, Qt::LeftButton, {}, to);
    EXPECT_TRUE(display->Outline().isEmpty());
    // The edge's outer side goes to where the handle was let go.
    EXPECT_NEAR(Image().Overlay().Layer().width(),
                rightHandle.x() + width / 10 - Image().Overlay().Position().x(), 4);
    EXPECT_GT(Image().Overlay().Layer().width(), width);

    // A right click hides the handles.
    QTest::mouseClick(display, Qt::RightButton, {}, display->ToWidget(moved + QPoint(200, 200)));
    EXPECT_FALSE(Image().HandlesShown());
}

TEST_F(ProjectionWithBoard, FullScreenShowsTheFlattenedSheetCentredAndAClickClosesIt) {
    const QImage picture = StartProjecting();
    ScanUprightProjection(picture, true);
    ASSERT_TRUE(Image().SpeedButton3->isEnabled());
    Image().SpeedButton3->click();
    projector::TfrmFull& full = Windows().FullScreen();
    ASSERT_TRUE(Eventually([&] { return full.isVisible(); }));
    platform::PumpEvents();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const double r = projector::FullScreenRatio(Image().ScanWidth(), Image().ScanHeight(), false);
    const QSize display = projector::FullScreenDisplaySize(screen, r);
    EXPECT_EQ(full.VIkDisp1->size(), display);
    EXPECT_EQ(full.VIkDisp1->pos(), projector::CentredDisplay(full.size(), display));
    EXPECT_FALSE(full.VIkDisp1->Image().isNull());
    EXPECT_TRUE(Main().Topmost());
    QTest::mouseClick(full.VIkDisp1, Qt::LeftButton);
    EXPECT_FALSE(full.isVisible());
    EXPECT_TRUE(full.VIkDisp1->Image().isNull());
}

}  // namespace

// Pictures of the projection windows in both languages, saved when DESKMATE_SHOT_DIR is set:
// the markers on the projector monitor, the image window with the projector layer and its
// handles while a handle is dragged, and the full-screen window.
class ProjectionShots : public ProjectionWithBoard,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(ProjectionShots, SavesTheWindows) {
    const QByteArray dir = qgetenv("DESKMATE_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DESKMATE_SHOT_DIR not set";
    const QString language = QString::fromLatin1(GetParam());
    QTemporaryDir configDir;
    ASSERT_TRUE(configDir.isValid());
    if (language == QStringLiteral("ENG")) {
        ASSERT_TRUE(QFile::copy(DESKMATE_SOURCE_DIR "/resources/ini/ENG/Vantor_dm.ini",
                                configDir.filePath(QStringLiteral("Vantor_dm.ini"))));
    }
    settings::LoadAppConfig(configDir.path().toStdString());
    const QImage picture = StartProjecting();
    const QString at = QString::fromLocal8Bit(dir) + QStringLiteral("/");

    // The projector monitor as the board sees it: the picture with the four rings over it.
    QImage projector = picture.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&projector);
        const projector::TfrmMakerManager& manager = Windows().Markers().Manager();
        for (int i = 0; i < 4; ++i) {
            const projector::TfrmMarker* marker = manager.Marker(i);
            const QImage shape = marker->Picture();
            for (int y = 0; y < shape.height(); ++y)
                for (int x = 0; x < shape.width(); ++x)
                    if (shape.pixel(x, y) != projector::kMarkerSeeThrough)
                        projector.setPixel(marker->x() - kProjectorScreen.x() + x,
                                           marker->y() - kProjectorScreen.y() + y,
                                           shape.pixel(x, y));
        }
    }
    EXPECT_TRUE(projector.save(at + QStringLiteral("markers-on-projector-%1.png").arg(language)));
    EXPECT_TRUE(Windows().Markers().Manager().Marker(2)->grab().scaled(270, 270).save(
        at + QStringLiteral("marker-window-%1.png").arg(language)));

    const QPolygonF onSheet(
        {QPointF(150, 200), QPointF(1350, 203), QPointF(1348, 903), QPointF(152, 900)});
    PutSheet(onSheet, picture, true);
    ScanComposed();
    imagewin::LayeredDisplay* display = Image().Display();
    const QPoint corner = Image().Overlay().HandleAt(projector::Handle::BottomRight) + QPoint(9, 9);
    // A first click shows the handles, the second takes one.
    QTest::mouseClick(display, Qt::LeftButton, {}, display->ToWidget(corner - QPoint(200, 200)));
    QTest::mousePress(display, Qt::LeftButton, {}, display->ToWidget(corner));
    QTest::mouseMove(display, display->ToWidget(corner + QPoint(60, 40)));
    platform::PumpEvents();
    EXPECT_TRUE(
        Image().grab().save(at + QStringLiteral("image-window-projector-%1.png").arg(language)));
    QTest::mouseRelease(display, Qt::LeftButton, {}, display->ToWidget(corner + QPoint(60, 40)));
    platform::PumpEvents();
    EXPECT_TRUE(
        Image().grab().save(at + QStringLiteral("image-window-reshaped-%1.png").arg(language)));

    Image().SpeedButton3->click();
    ASSERT_TRUE(Eventually([&] { return Windows().FullScreen().isVisible(); }));
    platform::PumpEvents();
    EXPECT_TRUE(Windows().FullScreen().grab().save(
        at + QStringLiteral("full-screen-%1.png").arg(language)));
    Windows().FullScreen().close();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProjectionShots, ::testing::Values("JPN", "ENG"));
