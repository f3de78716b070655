#include "main/DesktopGrab.h"

#include <QGuiApplication>
#include <QScreen>

namespace deskmate::main {

QPixmap GrabDesktop(const QRect& area) {
    QScreen* screen = QGuiApplication::screenAt(area.topLeft());
    if (!screen) return {};
    // A grab with no window named is of the monitor, and X reads the place relative to it.
    // Qt's offscreen platform (the tests' pretend monitors) alone reads it in virtual-desktop
    // pixels: taken the other way, either grabs the first monitor for a second one.
    const bool virtualPlace = QGuiApplication::platformName() == QLatin1String("offscreen");
    const QPoint at = virtualPlace ? area.topLeft() : area.topLeft() - screen->geometry().topLeft();
    return screen->grabWindow(0, at.x(), at.y(), area.width(), area.height());
}

}  // namespace deskmate::main
