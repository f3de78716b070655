#include "main/PlaceholderWindows.h"

#include <QGuiApplication>
#include <QScreen>

namespace deskmate::main {

PlaceholderImageWindow::PlaceholderImageWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmImg"));
}

std::vector<MonitorEntry> PlaceholderImageWindow::RefreshMonitors() {
    m_monitors.clear();
    for (QScreen* screen : QGuiApplication::screens()) {
        m_monitors.push_back({screen->name(), screen->geometry()});
    }
    return m_monitors;
}

PlaceholderDesigner::PlaceholderDesigner(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormHF"));
}

PlaceholderWindow::PlaceholderWindow(const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
}

}  // namespace deskmate::main
