#include "main/PlaceholderWindows.h"

namespace deskmate::main {

PlaceholderDesigner::PlaceholderDesigner(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormHF"));
}

PlaceholderWindow::PlaceholderWindow(const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
}

}  // namespace deskmate::main
