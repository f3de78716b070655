/*
 * A bare top-level widget that only takes the object name it is given.
 */
#include "main/PlaceholderWindows.h"

namespace deskmate::main {

PlaceholderWindow::PlaceholderWindow(const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
}

}  // namespace deskmate::main
