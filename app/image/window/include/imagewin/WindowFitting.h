#pragma once
// The image window's size arithmetic, apart from any widget: which boards offer the 3 : 4 width
// squeeze, the default display size chosen from the screen, where the window goes, and how the
// display follows the window after the user moves, resizes or maximises it. Every conversion
// truncates toward zero, as the rest of the application does.

#include <cstdint>

namespace deskmate::imagewin {

// What the squeeze rule needs to know about the board.
struct BoardFacts {
    bool t30 = false;
    bool v8 = false;
    bool r35 = false;
    std::uint8_t modelCode = 0;  // as the board reports it with its model name
    int dataRatio = 0;           // the device's data-ratio setting
    // From the device information: the density and width of a sheet at standard resolution
    // (0 when the board did not say); what the saved files record.
    int dotsPerInch = 0;
    int sheetWidth = 0;
};

// The model code of the wide boards, whose sheet is drawn 4 : 3 wider than it scans.
inline constexpr std::uint8_t kWideModelCode = 0x57;

struct Squeeze {
    bool available = false;  // the aspect button is offered
    bool on = true;
};

Squeeze SqueezeFor(const BoardFacts& board);
// A wide T-30 board: its squeeze changes the aspect and the output width.
bool IsWideT30(const BoardFacts& board);

// Sheet height / width for fitting; with the squeeze on a wide T-30 the width counts 3 / 4.
double AspectRatio(double scanWidth, double scanHeight, bool squeezeOn, bool wideT30);

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest display of aspect `r` that fits 85 % of the screen (less the window's frame), at
// most screen width - 21 wide.
Size DefaultDisplaySize(Size screen, double r);

// Room the window takes around its display: the frame the display size is grown by.
inline constexpr int kWindowExtraWidth = 20;
inline constexpr int kWindowExtraHeight = 110;
// The display's place inside the window's client area.
inline constexpr int kDisplayLeft = 4;
inline constexpr int kDisplayTop = 44;
// Below this the window does not fit a display at all and snaps to it.
inline constexpr int kMinimumWindowWidth = 130;
inline constexpr int kMinimumWindowHeight = 90;

// The window around a display of `display`, centred horizontally on a screen of `screen` width
// and 16 below the top of the monitor at (monitorLeft, monitorTop).
Rect WindowPlacement(Size display, Size screen, int monitorLeft, int monitorTop);

// After the user moved/resized/maximised the window.
struct FitRequest {
    Size window;  // outer size now
    Size client;  // client area now
    bool widthChanged = false;
    bool heightChanged = false;
    bool maximised = false;
    Size defaultDisplay;  // Wd x Hd
    double r = 1.0;
    bool squeezeOn = false;
};

struct FitResult {
    bool snapped = false;  // the window became the minimum size and nothing else changed
    Size display;          // when not snapped
    Size window;           // the window's new outer size
};

FitResult FitToWindow(const FitRequest& request);

}  // namespace deskmate::imagewin
