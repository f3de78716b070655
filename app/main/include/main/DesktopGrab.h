#pragma once
// The pixels of part of the desktop as the window system shows them, windows of every program
// included. GUI thread.

#include <QPixmap>
#include <QRect>

namespace deskmate::main {

// `area` in virtual-desktop pixels, on one monitor; a null pixmap when no monitor holds its
// top-left corner or the window system refused the grab.
QPixmap GrabDesktop(const QRect& area);

}  // namespace deskmate::main
