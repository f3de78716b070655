#pragma once
// A private X server for the tests that look at the screen as X shows it, not as Qt's offscreen
// platform pretends it: Xvfb with one screen cut into monitors (RandR monitors, which Qt's xcb
// platform reports as one QScreen each), optionally a compositing manager on it, and grabs of
// the root window taken by ImageMagick's `import`, outside the program under test.
//
// One server per test program: Start before the program's QApplication exists, then point Qt at
// it with UseForQt. The server and the compositor end with the object.

#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace guifixture {

struct XvfbMonitor {
    std::string name;
    QRect geometry;  // in the screen's pixels; the first monitor is the primary one
};

class XvfbServer {
  public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    // Whether an Xvfb program is on the PATH.
    static bool Installed();

    // Starts Xvfb on a free display with a screen just holding `monitors` and declares them.
    // False with `error` set when the server or the monitor layout could not be had.
    bool Start(const std::vector<XvfbMonitor>& monitors, std::string* error);
    // DISPLAY and the xcb platform for the QApplication still to come.
    void UseForQt() const;
    QString Display() const { return QStringLiteral(":%1").arg(m_display); }

    // Starts xcompmgr and waits until it paints the screen (where no window stands, the root's
    // stipple becomes the compositor's flat grey at `uncovered`).
    bool StartCompositor(const QRect& uncovered, std::string* error);
    void StopCompositor();

    // The root window's pixels in `area` as the server holds them, composited output included;
    // a null image when the grab failed.
    QImage Grab(const QRect& area) const;

  private:
    pid_t m_server = -1;
    pid_t m_compositor = -1;
    int m_display = -1;
};

}  // namespace guifixture
