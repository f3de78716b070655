// deskmate-scan: scans the sheet on the connected board into an image file.

#include <QApplication>
#include <cstdlib>

#include "ScanCommand.h"
#include "tovel.h"

int main(int argc, char** argv) {
    // The data source shows a window while it scans; without a display it lives on Qt's
    // offscreen platform, so a terminal or a script on a headless machine can scan too.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Standard output carries the written path for scripts: the transport (opened by the probe
    // and by the data source, both in this process) keeps its listener's announcement off it.
    setenv(TOVEL_QUIET_ENV, "1", 1);
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return deskmate::scancli::RunScan(arguments);
}
