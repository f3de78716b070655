// The scan button of the whole application against the in-process board simulator: the link is
// let go, the board's own data source (loaded by our source manager) scans the sheet, the link
// comes back and the image window shows the sheet.
#include <dlfcn.h>
#include <stdlib.h>

#include <QDate>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "BoardAppFixture.h"
#include "ClickWhenShown.h"
#include "OffscreenScreens.h"
#include "imagewin/LayeredDisplay.h"
#include "imagewin/SaveCommands.h"
#include "protocol/Codes.h"
#include "sim/BoardSimulator.h"
#include "twain/Palette.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::protocol::Code;
using deskmate::sim::BoardModel;
using deskmate::sim::Direction;

namespace {

const bool kScreenSet = UseOffscreenScreens();

class ScanWithBoard : public WithBoard {
  protected:
    void SetUp() override {
        WithBoard::SetUp();
        UsePrivateConfigHome();
    }

    void StartWithBoard(const char* name, std::uint8_t modelCode = 0,
                        std::chrono::milliseconds scan = 20ms) {
        BoardModel model = *BoardModel::ForName(name);
        if (modelCode != 0) model.modelCode = modelCode;
        model.rotatedLayout = rotatedLayout;
        model.headerBandLines = headerBandLines;
        timings.scan = scan;
        WithBoard::StartWithBoard(model);
    }

    // Presses scan; on a T-30 the compose question is answered No.
    void Scan() {
        std::optional<deskmate::testing::ClickWhenShown> no;
        if (Rec().isT30) no.emplace(Windows().FrmMsg(), *Windows().FrmMsg().Button2);
        Main().SpBtColorScanClick();
        // The board announces itself again on the re-opened link.
        ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    }

    // The sheet the data source delivered, as 24-bit pixels: each byte the board sent through
    // the source's palette, the columns padded to 32 with the palette's last entry.
    QImage DeliveredSheet(bool colour) const {
        const auto expected = board->ExpectedImage();
        const int width = (expected.width + 31) & ~31;
        QImage image(width, expected.height, QImage::Format_RGB888);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int index =
                    x < expected.width ? expected.bytes[std::size_t(y) * expected.width + x] : 255;
                const auto rgb = deskmate::twain::PaletteEntry(colour, index);
                image.setPixel(x, y, qRgb(rgb.red, rgb.green, rgb.blue));
            }
        }
        return image;
    }

    std::vector<std::size_t> IndicesOf(Code code) const {
        std::vector<std::size_t> found;
        for (const auto& record : board->Records()) {
            if (record.direction == Direction::HostToBoard &&
                record.code == deskmate::protocol::ToByte(code))
                found.push_back(record.index);
        }
        return found;
    }

    // The palette entries of `indices` (index(x, y) for every pixel of `size`) as 24-bit pixels.
    template <typename Index>
    static QImage Through(QSize size, bool colour, Index index) {
        QImage image(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const auto rgb = deskmate::twain::PaletteEntry(colour, index(x, y));
                image.setPixel(x, y, qRgb(rgb.red, rgb.green, rgb.blue));
            }
        }
        return image;
    }

    imagewin::TfrmImg& Image() { return Windows().Image(); }
    QString Folder() const { return Dir(); }

    bool rotatedLayout = false;          // V-8: line by line
    std::optional<int> headerBandLines;  // T-30: the header strip's height
};

TEST_F(ScanWithBoard, AnR30ScanShowsTheBoardsSheetPixelForPixel) {
    StartWithBoard("R-30T");
    board->SetSetting(Code::ColorMode, 1);
    const std::size_t before = board->Records().size();
    Scan();
    EXPECT_TRUE(Texts().empty()) << Texts().front().toStdString();
    ASSERT_TRUE(Image().isVisible());
    const QImage expected = DeliveredSheet(true);
    EXPECT_EQ(Image().Display()->Layers().Base(), expected);
    EXPECT_EQ(Image().Display()->Composite(), expected);
    EXPECT_TRUE(Image().HasUnsavedImage());
    // On once the board has answered on the re-opened link, which may be just after it is open.
    EXPECT_TRUE(Eventually([&] { return Main().ButtonsOn(); }));
    EXPECT_EQ(Image().ProgressBar2->value(), Image().ProgressBar2->maximum());

    // The scan command is the data source's, sent while the application had let the link go;
    // the application's own queries come again after it.
    const std::vector<std::size_t> scans = IndicesOf(Code::StartScan);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_GT(scans[0], before);
    const std::vector<std::size_t> models = IndicesOf(Code::DeviceInfo);
    ASSERT_FALSE(models.empty());
    EXPECT_GT(models.back(), scans[0]);
}

struct T30Case {
    const char* name;
    bool headerFooter;
    std::optional<int> headerLines;  // unset: the printed strip's height
};

class T30Scan : public ScanWithBoard, public ::testing::WithParamInterface<T30Case> {};

TEST_P(T30Scan, BandsAreCutAndComposedBackAndNearWhiteIsCleaned) {
    headerBandLines = GetParam().headerLines;
    StartWithBoard("T-30L");
    board->SetSetting(Code::HeaderFooterPrinting, GetParam().headerFooter ? 1 : 0);
    Main().Session().SettingsRefresh();
    ASSERT_TRUE(
        Eventually([&] { return (Rec().headerFooterPrinting != 0) == GetParam().headerFooter; }));
    Scan();
    ASSERT_TRUE(Image().isVisible());
    const imagewin::LayerStack& layers = Image().Display()->Layers();
    const int header = Rec().captureBands[0];
    const int footer = Rec().captureBands[2];
    QImage delivered = DeliveredSheet(board->ExpectedImage().colorFlag != 0);
    // The T-30's light background becomes exact white.
    for (int y = 0; y < delivered.height(); ++y) {
        for (int x = 0; x < delivered.width(); ++x) {
            const QRgb p = delivered.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) > 180)
                delivered.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    if (GetParam().headerLines) {
        EXPECT_EQ(header, *GetParam().headerLines);
    }
    if (GetParam().headerFooter) {
        EXPECT_EQ(layers.At(imagewin::kBodyLayer).position, QPoint(0, header));
        EXPECT_EQ(layers.At(imagewin::kHeaderLayer).image.height(), header);
        EXPECT_EQ(layers.At(imagewin::kFooterLayer).image.height(), footer);
        EXPECT_EQ(
            layers.At(imagewin::kBodyLayer).image,
            delivered.copy(0, header, delivered.width(), delivered.height() - header - footer));
        EXPECT_EQ(layers.Base().size(), delivered.size());
        // The base is the whole sheet with the cleaned body between the bands as scanned.
        QImage base = DeliveredSheet(board->ExpectedImage().colorFlag != 0);
        for (int y = header; y < base.height() - footer; ++y)
            for (int x = 0; x < base.width(); ++x) base.setPixel(x, y, delivered.pixel(x, y));
        EXPECT_EQ(layers.Base(), base);
    } else {
        EXPECT_EQ(layers.Base(), delivered);
        EXPECT_TRUE(layers.At(imagewin::kHeaderLayer).image.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, T30Scan,
                         ::testing::Values(T30Case{"WithBands", true, {}},
                                           T30Case{"HeaderFooterOff", false, {}},
                                           T30Case{"HeaderHeightZero", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanWithBoard, TheSaveButtonNamesTheSheetAfterTheBoardInItsFileType) {
    StartWithBoard("R-30T");
    board->SetSetting(Code::ImageFileType, 2);  // PDF
    Main().Session().Query(deskmate::protocol::ToByte(Code::ImageFileType),
                           deskmate::device::RetryKind::None);
    ASSERT_TRUE(Eventually([&] { return Rec().imageFileType == 2; }));
    Scan();
    ASSERT_TRUE(Image().isVisible());
    const QString path = Folder() + QStringLiteral("/sheet.PDF");
    dialogs.QueueSaveAnswer({path, 3});
    Image().SpeedButton1->click();
    const platform::SaveFileRequest& asked = dialogs.LastSaveRequest();
    EXPECT_EQ(asked.fileName, QStringLiteral("R-30_%1_01.PDF")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyMMdd"))));
    EXPECT_EQ(asked.filterIndex, 3);
    EXPECT_EQ(Image().CurrentFileName(), path);
    EXPECT_FALSE(Image().HasUnsavedImage());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(5) == "%PDF-");
    EXPECT_TRUE(Main().PopList2->isEnabled());  // the panel's buttons are back
}

// What another program reads of a saved sheet (ImageMagick's identify, outside our code): the
// density the board scanned it at, in dots per inch across and down.
std::string IdentifiedDensity(const QString& path) {
    const std::string command =
        "identify -units PixelsPerInch -format '%[fx:round(resolution.x)] "
        "%[fx:round(resolution.y)]' '" +
        path.toStdString() + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

struct DensityCase {
    const char* model;
    int resolution;  // the board's setting: 0 standard, 1 high
    const char* density;
};

class SavedDensity : public ScanWithBoard, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(SavedDensity, SavedJpegAndPngCarryTheDensityTheBoardScannedAt) {
    StartWithBoard(GetParam().model);
    board->SetSetting(Code::Resolution, static_cast<std::uint8_t>(GetParam().resolution));
    Main().Session().SettingsRefresh();
    ASSERT_TRUE(Eventually([&] { return Rec().resolution == GetParam().resolution; }));
    Scan();
    ASSERT_TRUE(Image().isVisible());
    for (const auto& [name, format] : {std::pair{"sheet.jpg", imaging::ImageFileFormat::Jpeg},
                                       std::pair{"sheet.png", imaging::ImageFileFormat::Png}}) {
        const QString path = Folder() + QLatin1Char('/') + QLatin1String(name);
        ASSERT_EQ(Image().Saving().SaveImage(path, format), 0) << name;
        EXPECT_EQ(IdentifiedDensity(path), GetParam().density) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, SavedDensity,
                         ::testing::Values(DensityCase{"R-30T", 0, "200 200"},
                                           DensityCase{"T-30T", 1, "400 400"}),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + (info.param.resolution ? "High" : "Standard");
                         });

class V8Scan : public ScanWithBoard, public ::testing::WithParamInterface<bool> {};

TEST_P(V8Scan, TheSheetArrivesPixelForPixelInEitherLayout) {
    rotatedLayout = GetParam();
    StartWithBoard("V-8");
    Scan();
    EXPECT_TRUE(Texts().empty());
    ASSERT_TRUE(Image().isVisible());
    EXPECT_FALSE(Image().SpeedButton2->isVisible());
    // The board sends groups of bytes: one per line, top line first (rotated), or one per
    // column, each from the bottom line up. The data source pads the groups to 32 with white.
    const auto sent = board->ExpectedImage();
    const int groups = sent.height;
    const int groupBytes = sent.width;
    const int padded = (groups + 31) & ~31;
    const bool colour = sent.colorFlag != 0;
    auto byte = [&](int group, int at) {
        return group < groups ? sent.bytes[std::size_t(group) * groupBytes + at] : 255;
    };
    const QImage expected =
        rotatedLayout
            ? Through(QSize(groupBytes, padded), colour, [&](int x, int y) { return byte(y, x); })
            : Through(QSize(padded, groupBytes), colour,
                      [&](int x, int y) { return byte(x, groupBytes - 1 - y); });
    EXPECT_EQ(Image().Display()->Layers().Base(), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, V8Scan, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rotated" : "Columns"; });

TEST_F(ScanWithBoard, NoDataSourceOfTheBoardsNameSaysSoAndTakesTheLinkBack) {
    // The source manager lists the data sources beside the library: a copy of it loaded first
    // (the application's own load then finds it by name) lists only the V-8's source.
    if (dlopen("libtwaindsm.so", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the source manager is loaded already; run this case in a process of its "
                        "own (ctest does)";
    }
    namespace fs = std::filesystem;
    const fs::path lib = fs::path(DESKMATE_BINARY_DIR) / "lib";
    const fs::path copy = fs::path(Dir().toStdString()) / "lib";
    fs::create_directories(copy / "twain");
    fs::copy_file(lib / "libtwaindsm.so", copy / "libtwaindsm.so");
    fs::copy_file(lib / "twain/V8tw.ds", copy / "twain/V8tw.ds");
    fs::create_symlink(lib / "libTovel.so", copy / "libTovel.so");
    ASSERT_NE(dlopen((copy / "libtwaindsm.so").c_str(), RTLD_NOW | RTLD_GLOBAL), nullptr)
        << dlerror();

    StartWithBoard("R-30T");
    Main().SpBtColorScanClick();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], QString::fromStdString(settings::Config().MsgExecScanErr));
    EXPECT_TRUE(IndicesOf(Code::StartScan).empty());
    EXPECT_FALSE(Image().isVisible());
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected(); }));
    // The buttons come on again once the board has answered on the re-opened link.
    EXPECT_TRUE(Eventually([&] { return Main().ButtonsOn(); }));
    EXPECT_FALSE(exitCode.has_value());
}

TEST_F(ScanWithBoard, NoToTheUnsavedSheetQuestionKeepsTheLinkAndTheSheet) {
    StartWithBoard("R-30T");
    Scan();
    dialogs.QueueAnswer(platform::Answer::No);
    Main().SpBtColorScanClick();
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Main().Session().Connected());
    EXPECT_TRUE(Main().ButtonsOn());
    EXPECT_EQ(IndicesOf(Code::StartScan).size(), 1u);  // no second scan
}

TEST_F(ScanWithBoard, AWideR30OffersNoSqueezeButShowsItsWholeSheet) {
    StartWithBoard("R-30T", 0x57);
    Scan();
    ASSERT_TRUE(Image().isVisible());
    EXPECT_EQ(Image().Display()->Layers().Base(), DeliveredSheet(Rec().colourMode != 0));
    // The data-ratio setting decides for the R-30 series; the aspect button is a T-30's.
    EXPECT_FALSE(Image().SpeedButton2->isVisible());
}

TEST_F(ScanWithBoard, ABoardUnpluggedMidScanKeepsThePreviousImageAndSaysNothing) {
    StartWithBoard("R-30T", 0, 1500ms);
    Scan();
    const QImage first = Image().Display()->Layers().Base();
    ASSERT_FALSE(first.isNull());
    // The data source ends without an image; the link comes back, the board does not.
    // The unsaved sheet is asked about first; Yes scans again.
    dialogs.QueueAnswer(platform::Answer::Yes);
    QTimer::singleShot(500ms, [this] { board->Unplug(); });
    Main().SpBtColorScanClick();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], QString::fromStdString(settings::Config().MsgFileNotSave));
    EXPECT_EQ(Image().Display()->Layers().Base(), first);
    EXPECT_TRUE(Image().isVisible());
    EXPECT_FALSE(exitCode.has_value());
    EXPECT_TRUE(Eventually([&] { return !Main().Session().Connected(); }));
}

}  // namespace
