#include "main/ImageWindowHost.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "main/DesktopGrab.h"

namespace deskmate::main {

std::vector<MonitorEntry> ImageWindowHost::RefreshMonitors() {
    m_monitors.clear();
    for (QScreen* screen : QGuiApplication::screens()) {
        // The table has ten entries; monitors beyond them cannot be chosen.
        if (m_monitors.size() == 10) break;
        // Named as the capture page expects a display device, by its place in the list: the
        // window system's own names ("screen", "HDMI-1", "DP-2") carry no number, or one that
        // says nothing of the order.
        const int number = static_cast<int>(m_monitors.size()) + 1;
        m_monitors.push_back({QStringLiteral("\\\\.\\DISPLAY%1").arg(number), screen->geometry()});
    }
    return m_monitors;
}

int ImageWindowHost::CaptureMonitor(int index) {
    // The monitor table holds at most ten entries.
    constexpr int kMonitorTableSize = 10;
    if (index < 0 || index >= kMonitorTableSize || index >= static_cast<int>(m_monitors.size())) {
        return 1;
    }
    const MonitorEntry& entry = m_monitors[std::size_t(index)];
    bool attached = false;
    for (QScreen* candidate : QGuiApplication::screens())
        attached |= candidate->geometry() == entry.rect;
    if (!attached || entry.rect.isEmpty()) return 1;
    const QPixmap grab = GrabDesktop(entry.rect);
    if (grab.isNull()) return 1;
    m_window.SetCapturedScreen(grab.toImage());
    return 0;
}

}  // namespace deskmate::main
