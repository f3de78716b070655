#include "main/ImageWindowHost.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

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
    QScreen* screen = nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->geometry() == entry.rect) {
            screen = candidate;
        }
    }
    if (!screen || entry.rect.isEmpty()) return 1;
    // The whole monitor. With no window named the grab is of the desktop, which spans every
    // monitor: the monitor's place is given in virtual-desktop pixels.
    const QPixmap grab = screen->grabWindow(0, entry.rect.left(), entry.rect.top(),
                                            entry.rect.width(), entry.rect.height());
    if (grab.isNull()) return 1;
    m_window.SetCapturedScreen(grab.toImage());
    return 0;
}

}  // namespace deskmate::main
