// Projection mode through a real X screen: the application on Xvfb with two monitors (the
// projector the second), its marker windows grabbed from the server as the projector would show
// them, that grab laid on the board's sheet through a known projective transform, and the scan
// of that sheet: the marker search must find the grabbed rings and the projector layer must land
// where the grab was projected. Run without and with a compositing manager.
#include <stdlib.h>

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "BoardAppFixture.h"
#include "XvfbServer.h"
#include "imagewin/LayeredDisplay.h"
#include "projector/MarkerPlacement.h"
#include "protocol/Codes.h"
#include "sim/BoardSimulator.h"
#include "sim/ProjectedMarkers.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::protocol::Code;

namespace {

const QRect kMainScreen(0, 0, 1920, 1080);
const QRect kProjectorScreen(1920, 0, 1024, 768);
// Below the projector monitor: part of the X screen that no monitor shows and no window covers.
const QRect kUncovered(2900, 1000, 16, 16);

// What the PC projects: light triangle waves (every channel above the T-30's near-white floor,
// so the scanned sheet is cleaned to white behind them and only the projector layer shows them;
// nowhere close to a marker colour). A placement a few pixels off changes a colour by a few
// levels.
QImage ProjectedPicture() {
    QImage picture(kProjectorScreen.size(), QImage::Format_RGB32);
    const auto wave = [](int v) { return 200 + std::abs(v % 96 - 48); };
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(wave(x), wave(y), wave(x + y)));
    return picture;
}

int ColourError(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

XvfbServer& Server() {
    static XvfbServer server;
    return server;
}

// The server for the whole program, started before the QApplication.
const std::string& ServerError() {
    static const std::string error = [] {
        std::string why;
        if (!Server().Start({{"MAIN", kMainScreen}, {"PROJECTOR", kProjectorScreen}}, &why))
            return why.empty() ? std::string("Xvfb did not start") : why;
        Server().UseForQt();
        return std::string();
    }();
    return error;
}

class ProjectionOnScreen : public WithBoard, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        if (!XvfbServer::Installed()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        }
        ASSERT_TRUE(ServerError().empty()) << ServerError();
        m_started = true;
        WithBoard::SetUp();
        UsePrivateConfigHome();
        ASSERT_EQ(QGuiApplication::screens().size(), 2)
            << "the X server's monitors as Qt sees them";
        if (GetParam()) {
            std::string error;
            ASSERT_TRUE(Server().StartCompositor(kUncovered, &error)) << error;
        }
    }
    void TearDown() override {
        if (!m_started) return;
        if (m_projector) m_projector->close();
        WithBoard::TearDown();
        Server().StopCompositor();
    }

    // What the projector shows: a borderless window filling the projector monitor. There is no
    // window manager on the server: the windows shown later stand above it.
    void Project(const QImage& picture) {
        m_projector = std::make_unique<QLabel>();
        m_projector->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_projector->setPixmap(QPixmap::fromImage(picture));
        m_projector->setGeometry(kProjectorScreen);
        m_projector->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_projector.get()));
    }

    // Grabs the projector monitor until all four rings show on it (the server draws the windows
    // after their requests arrive, a compositor later still).
    QImage GrabWithRings(const projector::MarkerPlacement& placement) {
        QImage grab;
        const auto ringsShown = [&] {
            grab = Server().Grab(kProjectorScreen);
            if (grab.isNull()) return false;
            for (const QPoint& at : placement.positions) {
                const QPoint ring = at - kProjectorScreen.topLeft() + QPoint(placement.side / 2, 2);
                if (grab.pixel(ring) != qRgb(255, 0, 0)) return false;
            }
            return true;
        };
        EXPECT_TRUE(Eventually(ringsShown)) << "the rings never showed on the X screen";
        return grab;
    }

    void SaveShot(const QImage& grab, const projector::MarkerPlacement& placement) {
        const QByteArray dir = qgetenv("DESKMATE_SHOT_DIR");
        if (dir.isEmpty()) return;
        const QString suffix = GetParam() ? QStringLiteral("composited") : QStringLiteral("plain");
        const QPoint corner = placement.positions[1] - kProjectorScreen.topLeft();
        const QRect around(corner.x() - 90, corner.y() - 16, 117, 90);
        grab.copy(around)
            .scaled(around.size() * 4)
            .save(QString::fromLocal8Bit(dir) +
                  QStringLiteral("/marker-on-x-screen-%1.png").arg(suffix));
        grab.save(QString::fromLocal8Bit(dir) +
                  QStringLiteral("/projector-monitor-%1.png").arg(suffix));
    }

    imagewin::TfrmImg& Image() { return Windows().Image(); }

  private:
    bool m_started = false;
    std::unique_ptr<QLabel> m_projector;
};

TEST_P(ProjectionOnScreen, TheGrabbedMarkersAreFoundAndThePictureLandsWhereItWasProjected) {
    StartWithBoard("T-30L");
    board->SetSetting(Code::ColorMode, 1);  // the red markers need a colour scan
    platform::PumpEvents();
    const QImage picture = ProjectedPicture();
    Project(picture);
    Main().ApplyCaptureChoice(1, 1);
    ASSERT_TRUE(Windows().Markers().Shown());

    // The projector monitor as the X server shows it: rings in the marker colour with their
    // outlines, the projected picture all around them and inside their holes.
    const projector::MarkerPlacement placement = projector::PlaceMarkers(kProjectorScreen);
    const QImage grab = GrabWithRings(placement);
    ASSERT_FALSE(grab.isNull());
    SaveShot(grab, placement);
    const int s = placement.side;
    for (const QPoint& at : placement.positions) {
        const QPoint corner = at - kProjectorScreen.topLeft();
        EXPECT_EQ(grab.pixel(corner + QPoint(s / 2, 0)), qRgb(0, 0, 0)) << "outer outline";
        for (const QPoint through : {QPoint(s / 2, s / 2), QPoint(0, 0), QPoint(s - 1, s - 1)}) {
            EXPECT_EQ(grab.pixel(corner + through), picture.pixel(corner + through))
                << "the picture shows through at " << through.x() << "," << through.y();
        }
    }

    // The board's sheet: a few pen strokes with the grab projected onto a skewed
    // quadrilateral, at full strength so that the rings reach the scan as the screen showed them.
    const QPolygonF onSheet(
        {QPointF(80, 60), QPointF(1420, 66), QPointF(1414, 966), QPointF(84, 960)});
    QImage sheet(board->Sheet().size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // Pen strokes across the middle, clear of the corners where the rings land: projected
        // light does not show on ink, so a stroke through a ring would break it.
        QPainter pen(&sheet);
        pen.setPen(QPen(QColor(20, 40, 160), 6));
        pen.drawLine(300, 350, 1200, 750);
        pen.drawRect(500, 450, 300, 200);
        pen.setPen(QPen(QColor(10, 10, 10), 4));
        pen.drawEllipse(QPoint(900, 500), 150, 90);
    }
    const deskmate::sim::ProjectedScreen projection{grab.size(), onSheet};
    ASSERT_TRUE(deskmate::sim::PaintProjectedPicture(sheet, projection, grab, 1.0));
    board->SetSheet(sheet);

    // The compose question answered Yes once it is on the screen (a real server shows it later
    // than the offscreen platform does).
    QTimer answer;
    answer.setInterval(20ms);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!Windows().FrmMsg().isVisible()) return;
        answer.stop();
        Windows().FrmMsg().Button1->click();
    });
    answer.start();
    Main().SpBtColorScanClick();
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    ASSERT_TRUE(Texts().empty()) << Texts().front().toStdString();
    ASSERT_TRUE(Image().Projection());

    // The search found the rings: the projector layer spans the quadrilateral they mark (found
    // nowhere, it would stand at its default place and size).
    const int header = Image().Display()->Layers().At(imagewin::kHeaderLayer).image.height();
    const QRect layer = Image().Overlay().LayerRect();
    EXPECT_NEAR(layer.left(), 82, 8);
    EXPECT_NEAR(layer.top(), 63 + header, 8);
    EXPECT_NEAR(layer.right(), 1417, 8);
    EXPECT_NEAR(layer.bottom(), 963 + header, 8);

    // The flattened sheet shows, wherever the board saw no ink, the projector monitor as
    // captured, at the place on the sheet where the grab was projected.
    const QImage flat = Image().OutputImage().convertToFormat(QImage::Format_RGB32);
    const QImage body = Image().Display()->Layers().Base().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(flat.isNull());
    QTransform toSheet;
    ASSERT_TRUE(QTransform::quadToQuad(
        QPolygonF(QRectF(QPointF(0, 0), QSizeF(grab.size()))).mid(0, 4), onSheet, toSheet));
    const QTransform toScreen = toSheet.inverted();
    int compared = 0, far = 0;
    long long total = 0;
    for (int y = 120; y < 900; y += 4) {
        for (int x = 140; x < 1360; x += 4) {
            if (body.pixel(x, y + header) != qRgb(255, 255, 255)) continue;  // ink
            const QPointF onScreen = toScreen.map(QPointF(x + 0.5, y + 0.5));
            const int error = ColourError(flat.pixel(x, y + header),
                                          grab.pixel(int(onScreen.x()), int(onScreen.y())));
            total += error;
            ++compared;
            if (error > 12) ++far;
        }
    }
    ASSERT_GT(compared, 10000);
    EXPECT_LT(double(total) / compared, 3.0);
    EXPECT_LT(far, compared / 100);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProjectionOnScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Composited" : "WithoutCompositor";
                         });

}  // namespace
