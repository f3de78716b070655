/*
 * Computes how large the image display and its window should be from board facts, scan size and
 * screen size. SqueezeFor and IsWideT30 turn BoardFacts into flags, and AspectRatio turns scan
 * size into r, the height-to-width ratio. DefaultDisplaySize finds the largest display for r that
 * fits the screen, and WindowPlacement centres that display's window. FitToWindow then refits the
 * display after the window changes, never letting it exceed that default size.
 */
#include "imagewin/WindowFitting.h"

#include <algorithm>

namespace deskmate::imagewin {

namespace {

// A static_cast truncates toward zero, so -2.7 becomes -2 rather than -3.
int Trunc(double value) {
    return static_cast<int>(value);
}

}  // namespace

Squeeze SqueezeFor(const BoardFacts& board) {
    if (board.t30) {
        if (board.modelCode == kWideModelCode) return {true, false};
        return {false, true};
    }
    // Boards that are not T-30 get the first flag only for the wide model code with v8 and r35
    // clear and dataRatio zero; any other case gets the second.
    if (board.v8 || board.r35 || board.modelCode != kWideModelCode || board.dataRatio != 0) {
        return {false, true};
    }
    return {true, false};
}

bool IsWideT30(const BoardFacts& board) {
    return board.t30 && board.modelCode == kWideModelCode;
}

double AspectRatio(double scanWidth, double scanHeight, bool squeezeOn, bool wideT30) {
    if (scanWidth <= 0) return 1.0;
    // With width 400 and height 600, this gives 600/300 = 2.0; without squeeze it gives 1.5.
    if (squeezeOn && wideT30) return scanHeight / (scanWidth * 3 / 4);
    return scanHeight / scanWidth;
}

Size DefaultDisplaySize(Size screen, double r) {
    // For a 1920x1080 screen and r 0.75, w starts at 1615 and limit is 841; the shrinking loop
    // stops at w 1122, which gives a height of 841.
    int w = Trunc((screen.width - 20) * 0.85);
    const int limit = Trunc((screen.height - 90) * 0.85);
    if (Trunc(w * r) > limit) {
        while (w > 1 && Trunc(w * r) > limit) --w;
    } else {
        while (w < screen.width - 20 && Trunc(w * r) <= limit) ++w;
        // The growing loop exits one step past the last width that fits, or at the cap, and this
        // steps back once.
        --w;
    }
    return {w, Trunc(r * w)};
}

Rect WindowPlacement(Size display, Size screen, int monitorLeft, int monitorTop) {
    const int width = display.width + kWindowExtraWidth;
    const int height = display.height + kWindowExtraHeight;
    return {(screen.width - width) / 2 + monitorLeft, monitorTop + 16, width, height};
}

FitResult FitToWindow(const FitRequest& q) {
    FitResult result;
    // Anything at or below the minimum snaps to the minimum window, and the display is left unset.
    if (q.window.height <= kMinimumWindowHeight || q.window.width <= kMinimumWindowWidth) {
        result.snapped = true;
        result.window = {kMinimumWindowWidth, kMinimumWindowHeight};
        return result;
    }
    const int wd = q.defaultDisplay.width;
    const int hd = q.defaultDisplay.height;
    const double r = q.r;
    int width = 0;
    int height = 0;
    if (q.maximised) {
        if (q.squeezeOn) {
            height = hd;
            width = Trunc(hd / r);
        } else {
            width = wd;
            height = Trunc(r * wd);
        }
    } else if (q.widthChanged && !q.heightChanged) {
        // Only one side was dragged, so that side follows the client extent and the other comes
        // from r.
        width = std::min(q.client.width - 10, wd);
        height = Trunc(r * width);
    } else if (q.heightChanged && !q.widthChanged) {
        height = std::min(q.client.height - kDisplayTop, hd);
        width = Trunc(height / r);
    } else {
        const int e = q.client.height - kDisplayTop;
        const int f = q.client.width - 10;
        // For e 500 and f 800, room is 0.625, and r 0.75 takes the height-bound branch: height
        // 500, width 666. A zero-width client gives room 0.
        const double room = f > 0 ? static_cast<double>(e) / f : 0.0;
        if (r > room) {
            height = e;
            width = Trunc(e / r);
            if (width > wd) {
                width = wd;
                height = Trunc(r * width);
            }
            height = std::min(height, hd);
        } else if (r < room) {
            width = f;
            height = Trunc(r * f);
            if (height > hd) {
                height = hd;
                width = Trunc(height / r);
            }
            width = std::min(width, wd);
        } else {
            width = f;
            height = e;
        }
    }
    // Extents are clamped to at least one pixel, because small clients can give zero or negative
    // values.
    result.display = {std::max(width, 1), std::max(height, 1)};
    result.window = {result.display.width + kWindowExtraWidth,
                     result.display.height + kWindowExtraHeight};
    return result;
}

}  // namespace deskmate::imagewin
