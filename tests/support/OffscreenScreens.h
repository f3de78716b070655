#pragma once
// The monitors a GUI test program runs on, as Qt's offscreen platform pretends them. Window sizes
// and places follow the screen, so every program fixes it before its QApplication exists: call
// this from a namespace-scope initialiser (`const bool kScreensSet = UseOffscreenScreens(...)`).

#include <QByteArray>
#include <QtGlobal>

namespace guifixture {

enum class Screens {
    OneFullHd,      // one 1920 x 1080 monitor
    WithProjector,  // a 1920 x 1080 monitor and, right of it, the projector's 1024 x 768
};

inline bool UseOffscreenScreens(Screens screens = Screens::OneFullHd) {
    const char* file = screens == Screens::OneFullHd ? "one-1920x1080.json" : "with-projector.json";
    qputenv(
        "QT_QPA_PLATFORM",
        QByteArray("offscreen:configfile=" DESKMATE_SOURCE_DIR "/tests/support/screens/") + file);
    return true;
}

}  // namespace guifixture
