/*
 * Computes the geometry of editing items on the board areas: which resize handle lies under the
 * mouse, how a drag moves or resizes an item, and where new date and line items go. ResizeModeOf
 * decides by item type whether all eight handles apply (images, backgrounds), only the two ends
 * (lines) or none (text, dates). HoverAt combines it with HitHandle to pick a handle and cursor,
 * and the handle numbers it returns are the ones ResizeStep takes. MoveBy keeps part of a moved
 * item inside its area. All values are pixels relative to the item or the area.
 */
#include "hfedit/ItemGeometry.h"

#include "hfdesigner/Conversions.h"

namespace deskmate::hfedit {

using hfdesigner::TParentType;
using hfdesigner::TType;

namespace {

// Start of a middle handle along a side of length v.
int Middle(int v) {
    // Centres the handle on the side: for side length v it spans [(v - kHandleSize) / 2, (v +
    // kHandleSize) / 2).
    return (v - kHandleSize) / 2;
}

}  // namespace

ResizeMode ResizeModeOf(TType type) {
    switch (type) {
        case TType::tyImage:
        case TType::tyBackground:
            return ResizeMode::Free;
        case TType::tyLine:
            return ResizeMode::Ends;
        case TType::tyString:
        case TType::tyDate:
            break;
    }
    // Text and date items keep their size.
    return ResizeMode::None;
}

// Handles are numbered clockwise from the top-left corner: 1 top-left, 2 top middle, 3 top-right,
// 4 right middle, 5 bottom-right, 6 bottom middle, 7 bottom-left, 8 left middle, and 0 for none.
// Corners are tested before middles, so where they overlap on a small item the corner wins.
int HitHandle(int x, int y, int w, int h) {
    const bool left = x >= 0 && x < kHandleSize;
    const bool right = x >= w - kHandleSize && x < w;
    const bool top = y >= 0 && y < kHandleSize;
    const bool bottom = y >= h - kHandleSize && y < h;
    const bool midX = x >= Middle(w) && x < (w + kHandleSize) / 2;
    const bool midY = y >= Middle(h) && y < (h + kHandleSize) / 2;
    if (left && top) return 1;
    if (midX && y >= 0 && y <= 7) return 2;
    if (right && top) return 3;
    if (right && midY) return 4;
    if (right && bottom) return 5;
    if (midX && bottom) return 6;
    if (left && bottom) return 7;
    if (x >= 0 && x <= 7 && midY) return 8;
    return 0;
}

Hover HoverAt(TType type, int x, int y, int w, int h) {
    Hover hover;
    switch (ResizeModeOf(type)) {
        case ResizeMode::Free: {
            const int handle = HitHandle(x, y, w, h);
            if (handle == 0) break;
            hover.mode = EditMode::Resize;
            hover.handle = handle;
            // The cursor follows the handle's axis: diagonal for the corner pairs, vertical for
            // the top and bottom middles, horizontal for the side middles.
            if (handle == 1 || handle == 5) {
                hover.cursor = Cursor::SizeNWSE;
            } else if (handle == 3 || handle == 7) {
                hover.cursor = Cursor::SizeNESW;
            } else if (handle == 2 || handle == 6) {
                hover.cursor = Cursor::SizeNS;
            } else {
                hover.cursor = Cursor::SizeWE;
            }
            break;
        }
        case ResizeMode::Ends: {
            // A line is only a few pixels high: its corner handles are its ends.
            int handle = HitHandle(x, y, w, h);
            // Corners fold into the middle handle at the same end; the top and bottom middles are
            // ignored, and both ends show the same diagonal cursor.
            if (handle == 1 || handle == 7) handle = 8;
            if (handle == 3 || handle == 5) handle = 4;
            if (handle == 4 || handle == 8) {
                hover.mode = EditMode::Resize;
                hover.cursor = Cursor::SizeNESW;
                hover.handle = handle;
            }
            break;
        }
        case ResizeMode::None:
            break;
    }
    return hover;
}

Moved MoveBy(TType type, const Rect& item, int dx, int dy, int areaWidth, int areaHeight) {
    const int width = item.Width();
    const int height = item.Height();
    // mw and mh are how much of the item must stay inside the area: 10 pixels each way for freely
    // resized items, 10 across and the full height for lines, and the whole item for text and
    // dates.
    int mw = width;
    int mh = height;
    switch (ResizeModeOf(type)) {
        case ResizeMode::Free:
            mw = 10;
            mh = 10;
            break;
        case ResizeMode::Ends:
            mw = 10;
            break;
        case ResizeMode::None:
            break;
    }
    Moved moved{item.left + dx, item.top + dy, false};
    // Example: an item 100 wide with mw 10 in a 500-wide area can go left to -90 and right to 490;
    // `clamped` is set whenever one of these limits applies.
    if (moved.left + width - mw < 0) {
        moved.left = mw - width;
        moved.clamped = true;
    }
    if (moved.top + height - mh < 0) {
        moved.top = mh - height;
        moved.clamped = true;
    }
    if (moved.left + mw >= areaWidth) {
        moved.left = areaWidth - mw;
        moved.clamped = true;
    }
    if (moved.top + mh >= areaHeight) {
        moved.top = areaHeight - mh;
        moved.clamped = true;
    }
    return moved;
}

// A side handle moves that side of the bounds directly. A corner handle moves the same corner of
// `reference`, a free rectangle that collects the drag steps, and the bounds are then fitted to it
// at `aspect`, height over width. `take` says whether the new bounds meet the size rule.
ResizeResult ResizeStep(int handle, int dx, int dy, const Rect& current, const Rect& reference,
                        double aspect) {
    ResizeResult result{current, reference, false};
    Rect& n = result.bounds;
    Rect& r = result.reference;
    switch (handle) {
        case 2:
            n.top += dy;
            break;
        case 4:
            n.right += dx;
            break;
        case 6:
            n.bottom += dy;
            break;
        case 8:
            n.left += dx;
            break;
        case 1:
            r.left += dx;
            r.top += dy;
            break;
        case 3:
            r.right += dx;
            r.top += dy;
            break;
        case 5:
            r.right += dx;
            r.bottom += dy;
            break;
        case 7:
            r.left += dx;
            r.bottom += dy;
            break;
        // An unknown handle returns the inputs unchanged, with take false.
        default:
            return result;
    }
    const bool corner = handle == 1 || handle == 3 || handle == 5 || handle == 7;
    if (corner) {
        // A reference turned inside out, or an aspect that is not positive, comes back moved but
        // with the bounds unchanged and take false.
        if (r.left >= r.right || r.top >= r.bottom || aspect <= 0) return result;  // refused
        bool refit = false;
        switch (handle) {
            case 1:
                // The bounds are refit when the reference corner lies beyond them on either axis
                // or inside them on both; with the corner inside on one axis and level on the
                // other, they stay as they are.
                refit = n.left > r.left || n.top > r.top || (n.left < r.left && n.top < r.top);
                break;
            case 3:
                refit = n.right < r.right || n.top > r.top || (n.right > r.right && n.top < r.top);
                break;
            case 5:
                refit = n.right < r.right || n.bottom > r.bottom ||
                        (n.right > r.right && n.bottom < r.bottom);
                break;
            default:
                refit = n.left > r.left || n.bottom < r.bottom ||
                        (n.left < r.left && n.bottom > r.bottom);
                break;
        }
        if (refit) {
            const int rh = r.Height();
            const int rw = r.Width();
            // When the reference is at least as tall, relative to its width, as the aspect, its
            // height sets the size and the width is height / aspect, truncated; otherwise its
            // width sets the size and the height is width * aspect. Example: aspect 0.5, reference
            // 100 wide and 80 high: 0.8 >= 0.5, so for handle 5 n.bottom = r.bottom and n.right =
            // r.left + 160.
            const bool tall = static_cast<double>(rh) / rw >= aspect;
            const int byHeight = static_cast<int>(rh / aspect);
            const int byWidth = static_cast<int>(rw * aspect);
            switch (handle) {
                case 1:
                    if (tall) {
                        n.top = r.top;
                        n.left = r.right - byHeight;
                    } else {
                        n.left = r.left;
                        n.top = r.bottom - byWidth;
                    }
                    break;
                case 3:
                    if (tall) {
                        n.top = r.top;
                        n.right = r.left + byHeight;
                    } else {
                        n.right = r.right;
                        n.top = r.bottom - byWidth;
                    }
                    break;
                case 5:
                    if (tall) {
                        n.bottom = r.bottom;
                        n.right = r.left + byHeight;
                    } else {
                        n.right = r.right;
                        n.bottom = r.top + byWidth;
                    }
                    break;
                default:
                    if (tall) {
                        n.bottom = r.bottom;
                        n.left = r.right - byHeight;
                    } else {
                        n.left = r.left;
                        n.bottom = r.top + byWidth;
                    }
                    break;
            }
        }
    }
    // Growing is never limited; shrinking stops at 20 pixels in what the handle changes.
    bool enlarges = false;
    // Growth is judged on one axis only: the vertical move for handles 1-3 and 5-7, the horizontal
    // one for 4 and 8. So handle 5 dragged with dx +5 and dy -1 counts as shrinking, and the size
    // check applies.
    if (handle <= 3) {
        enlarges = dy < 0;
    } else if (handle >= 5 && handle <= 7) {
        enlarges = dy >= 0;
    } else if (handle == 4) {
        enlarges = dx >= 0;
    } else {
        enlarges = dx < 0;
    }
    bool sizeOk = enlarges;
    if (!enlarges) {
        if (corner) {
            sizeOk = n.Width() >= kMinResizeSize && n.Height() >= kMinResizeSize;
        } else if (handle == 2 || handle == 6) {
            sizeOk = n.Height() >= kMinResizeSize;
        } else {
            sizeOk = n.Width() >= kMinResizeSize;
        }
    }
    result.take = sizeOk;
    return result;
}

Rect NewDateBounds(TParentType area, int areaWidth, int areaHeight, int w) {
    // A date item is 272 x 32 board dots, converted to screen pixels with `w`, and sits against
    // the area's right edge: at the bottom of a header, at the top of any other area.
    const int width = hfdesigner::BoardToScreen(272, w);
    const int height = hfdesigner::BoardToScreen(32, w);
    const int top = area == TParentType::ptyHeader ? areaHeight - height : 0;
    return RectOf(areaWidth - width, top, width, height);
}

Rect NewLineBounds(TParentType area, int areaWidth, int areaHeight, int thickness) {
    // A new line spans the whole area width, `thickness` high, 4 pixels from a header's bottom
    // edge or from the top of any other area.
    const int top = area == TParentType::ptyHeader ? areaHeight - thickness - 4 : 4;
    return RectOf(0, top, areaWidth, thickness);
}

}  // namespace deskmate::hfedit
