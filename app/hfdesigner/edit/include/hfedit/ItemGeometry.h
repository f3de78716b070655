#pragma once
// An item's on-screen rules in the designer: its handles, how far it may be moved out of its
// area, and one step of resizing by a handle with the aspect kept at the corners. All values
// are screen pixels relative to the item's area; pure functions, no widgets.

#include "hfdesigner/HfTypes.h"

namespace deskmate::hfedit {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

inline Rect RectOf(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

// Images and backgrounds: all eight handles; lines: their two ends; text and date: none.
enum class ResizeMode { Free, Ends, None };
ResizeMode ResizeModeOf(hfdesigner::TType type);

// What a hovering pointer does: move the item, resize by a handle, and the cursor it shows.
enum class Cursor { Arrow, SizeAll, SizeNWSE, SizeNESW, SizeNS, SizeWE };
enum class EditMode { None, Move, Resize };
struct Hover {
    EditMode mode = EditMode::Move;
    Cursor cursor = Cursor::SizeAll;
    int handle = 0;  // the handle the resize takes (lines: 4 or 8)
};

inline constexpr int kHandleSize = 8;
inline constexpr int kMinResizeSize = 20;

// The handle at (x, y) inside a w x h item: 1 top-left, then clockwise to 8 left middle; 0 none.
int HitHandle(int x, int y, int w, int h);

// What hovering at (x, y) over a selected item of `type` means.
Hover HoverAt(hfdesigner::TType type, int x, int y, int w, int h);

struct Moved {
    int left = 0;
    int top = 0;
    bool clamped = false;  // the move was cut back to keep the item's least part inside
};

// `item` moved by (dx, dy) within an area of areaWidth x areaHeight: images and backgrounds keep
// at least 10 x 10 inside, lines 10 of their length, text and dates all of themselves.
Moved MoveBy(hfdesigner::TType type, const Rect& item, int dx, int dy, int areaWidth,
             int areaHeight);

// One drag step on `handle`. `reference` is the rectangle at mouse down whose corner the corner
// handles move along with the pointer, `aspect` its height / width. Gives the new bounds and
// whether the step may be taken (not refused, and within the size rule); `reference` is the
// rectangle the next step continues from when it is taken.
struct ResizeResult {
    Rect bounds;
    Rect reference;
    bool take = false;
};
ResizeResult ResizeStep(int handle, int dx, int dy, const Rect& current, const Rect& reference,
                        double aspect);

// Screen bounds of the items the designer's tools add, in an area of areaWidth x areaHeight.
Rect NewDateBounds(hfdesigner::TParentType area, int areaWidth, int areaHeight, int w);
Rect NewLineBounds(hfdesigner::TParentType area, int areaWidth, int areaHeight, int thickness);

}  // namespace deskmate::hfedit
