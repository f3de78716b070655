#include "main/ImageWindowHost.h"

#include <QGuiApplication>
#include <QScreen>

namespace deskmate::main {

std::vector<MonitorEntry> ImageWindowHost::RefreshMonitors() {
    m_monitors.clear();
    for (QScreen* screen : QGuiApplication::screens()) {
        m_monitors.push_back({screen->name(), screen->geometry()});
    }
    return m_monitors;
}

}  // namespace deskmate::main
