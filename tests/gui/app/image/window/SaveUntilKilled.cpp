// The image window saving a large sheet as PNG, the save driven as the saving tests drive it:
//   imagewin_save_until_killed TARGET MEMORY_FILE
// Exits when the save is done; the saving tests kill it with SIGKILL while the writer runs.
#include <QApplication>
#include <QImage>
#include <QStandardPaths>
#include <QToolButton>
#include <cstdint>
#include <memory>

#include "imagewin/SaveCommands.h"
#include "imagewin/TFormProgress.h"
#include "imagewin/TfrmImg.h"
#include "platform/EventLoopWaiter.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"

using namespace deskmate;

namespace {

// Large, and noise so that the encoder cannot compress it away quickly.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

imagewin::ReceivedSheet NoisySheet() {
    imagewin::ReceivedSheet sheet;
    sheet.body = QImage(kWidth, kHeight, QImage::Format_RGB888);
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* line = sheet.body.scanLine(y);
        for (int x = 0; x < kWidth * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    sheet.scanWidth = kWidth;
    sheet.scanHeight = kHeight;
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString memory = QString::fromLocal8Bit(argv[2]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    settings::LoadAppConfig(DESKMATE_SOURCE_DIR "/resources/ini/ENG");

    platform::ScriptedDialogs dialogs;
    imagewin::TFormProgress progress;
    imagewin::TfrmImg window(dialogs);
    imagewin::SaveHost host;
    host.modelName = [] { return QStringLiteral("R-30L"); };
    host.sharedFormat = [] { return imaging::ImageFileFormat::Png; };
    host.setSharedFormat = [](imaging::ImageFileFormat) {};
    host.panelButtons = [](bool) {};
    window.Saving().SetMemoryFile(memory);
    window.Saving().SetHost(std::move(host));
    window.Saving().SetProgressForm(&progress);
    window.SetBoard({.modelCode = 0x52}, false);
    window.SetScanSize(kWidth, kHeight);
    window.SetupMode(false, {1700, 50});
    window.SizeWindow();
    window.ComposeAndDisplay(NoisySheet());
    platform::PumpEvents();

    dialogs.QueueSaveAnswer({target, 2});
    window.SpeedButton1->click();
    window.SkipSaveQuestion();
    return 0;
}
