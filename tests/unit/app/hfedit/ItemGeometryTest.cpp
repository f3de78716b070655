// Handles, moving limits and resize steps of the designer's items.

#include <gtest/gtest.h>

#include "hfedit/ItemGeometry.h"

namespace deskmate::hfedit {
namespace {

using hfdesigner::TParentType;
using hfdesigner::TType;

TEST(ItemGeometry, HandlesAreFoundClockwiseFromTheTopLeft) {
    struct Case {
        int x, y, handle;
    };
    // A 100 x 50 item: middle handles start at 46 across and 21 down.
    const Case cases[] = {
        {0, 0, 1},   {7, 7, 1},   {46, 0, 2},  {53, 7, 2},  {54, 0, 0},  {92, 0, 3}, {99, 7, 3},
        {92, 21, 4}, {99, 28, 4}, {99, 29, 0}, {92, 42, 5}, {50, 49, 6}, {0, 49, 7}, {0, 21, 8},
        {7, 28, 8},  {8, 21, 0},  {50, 25, 0}, {100, 0, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitHandle(c.x, c.y, 100, 50), c.handle) << c.x << "," << c.y;
    }
}

TEST(ItemGeometry, HoveringOffersTheHandlesTheKindHas) {
    // Images: every handle with its own cursor.
    EXPECT_EQ(HoverAt(TType::tyImage, 0, 0, 100, 50).cursor, Cursor::SizeNWSE);
    EXPECT_EQ(HoverAt(TType::tyImage, 99, 0, 100, 50).cursor, Cursor::SizeNESW);
    EXPECT_EQ(HoverAt(TType::tyBackground, 50, 0, 100, 50).cursor, Cursor::SizeNS);
    EXPECT_EQ(HoverAt(TType::tyImage, 0, 25, 100, 50).cursor, Cursor::SizeWE);
    EXPECT_EQ(HoverAt(TType::tyImage, 50, 25, 100, 50).mode, EditMode::Move);
    // Lines: only their ends, diagonal cursor, corners count as ends.
    const Hover leftEnd = HoverAt(TType::tyLine, 2, 1, 600, 2);
    EXPECT_EQ(leftEnd.mode, EditMode::Resize);
    EXPECT_EQ(leftEnd.handle, 8);
    EXPECT_EQ(leftEnd.cursor, Cursor::SizeNESW);
    EXPECT_EQ(HoverAt(TType::tyLine, 598, 0, 600, 2).handle, 4);
    EXPECT_EQ(HoverAt(TType::tyLine, 300, 0, 600, 2).mode, EditMode::Move);
    // Text and dates: no handles at all.
    for (TType type : {TType::tyString, TType::tyDate}) {
        const Hover corner = HoverAt(type, 0, 0, 100, 50);
        EXPECT_EQ(corner.mode, EditMode::Move);
        EXPECT_EQ(corner.cursor, Cursor::SizeAll);
    }
}

TEST(ItemGeometry, MovingKeepsEachKindsLeastPartInsideItsArea) {
    struct Case {
        TType type;
        Rect item;
        int dx, dy;
        int left, top;
        bool clamped;
    };
    // Area 600 x 56.
    const Case cases[] = {
        {TType::tyString, RectOf(10, 10, 100, 20), 5, 3, 15, 13, false},
        {TType::tyString, RectOf(10, 10, 100, 20), 1000, 0, 500, 10, true},  // right edge on 600
        {TType::tyString, RectOf(10, 10, 100, 20), -50, -50, 0, 0, true},
        {TType::tyDate, RectOf(10, 10, 100, 20), 0, 100, 10, 36, true},
        {TType::tyImage, RectOf(10, 10, 100, 40), -1000, -1000, -90, -30, true},  // 10 x 10 left
        {TType::tyImage, RectOf(10, 10, 100, 40), 1000, 1000, 590, 46, true},
        {TType::tyBackground, RectOf(0, 0, 600, 56), 0, 0, 0, 0, false},
        {TType::tyLine, RectOf(0, 40, 600, 2), -1000, 0, -590, 40, true},  // 10 of its length
        {TType::tyLine, RectOf(0, 40, 600, 2), 0, -1000, 0, 0, true},      // all of its height
    };
    for (const Case& c : cases) {
        const Moved moved = MoveBy(c.type, c.item, c.dx, c.dy, 600, 56);
        EXPECT_EQ(moved.left, c.left) << hfdesigner::TypeName(c.type) << " " << c.dx;
        EXPECT_EQ(moved.top, c.top) << hfdesigner::TypeName(c.type) << " " << c.dy;
        EXPECT_EQ(moved.clamped, c.clamped) << hfdesigner::TypeName(c.type);
    }
}

TEST(ItemGeometry, CornerResizeKeepsTheAspectOfTheItemAtMouseDown) {
    const Rect start = RectOf(10, 5, 100, 50);
    const double aspect = 0.5;
    // Bottom-right dragged 20 to the right: 120 wide, so 60 high.
    ResizeResult step = ResizeStep(5, 20, 0, start, start, aspect);
    EXPECT_TRUE(step.take);
    EXPECT_EQ(step.bounds, RectOf(10, 5, 120, 60));
    // Dragged down more than across: the height leads.
    step = ResizeStep(5, 5, 30, start, start, aspect);
    EXPECT_EQ(step.bounds, RectOf(10, 5, 160, 80));
    // Straight down, the corner's refit rule does not apply: the size stays.
    EXPECT_EQ(ResizeStep(5, 0, 30, start, start, aspect).bounds, start);
    // Top-left: the bottom-right corner stays where it was.
    step = ResizeStep(1, -20, 0, start, start, aspect);
    EXPECT_TRUE(step.take);
    EXPECT_EQ(step.bounds.right, start.right);
    EXPECT_EQ(step.bounds.bottom, start.bottom);
    EXPECT_EQ(step.bounds.Width(), 120);
    EXPECT_EQ(step.bounds.Height(), 60);
    // A corner dragged across the opposite one is refused at once.
    EXPECT_FALSE(ResizeStep(5, -120, 0, start, start, aspect).take);
    // Shrinking at a corner stops at 20 both ways.
    EXPECT_FALSE(ResizeStep(5, -70, -40, start, start, aspect).take);
}

TEST(ItemGeometry, SideResizeShrinksToTwentyPixelsAndGrowsWithoutLimit) {
    const Rect start = RectOf(0, 0, 100, 50);
    EXPECT_EQ(ResizeStep(4, -80, 0, start, start, 0.5).bounds.Width(), 20);
    EXPECT_TRUE(ResizeStep(4, -80, 0, start, start, 0.5).take);
    EXPECT_FALSE(ResizeStep(4, -81, 0, start, start, 0.5).take);
    EXPECT_FALSE(ResizeStep(2, 0, 31, start, start, 0.5).take);
    EXPECT_TRUE(ResizeStep(6, 0, 5000, start, start, 0.5).take);
    EXPECT_EQ(ResizeStep(8, -30, 0, start, start, 0.5).bounds, (Rect{-30, 0, 100, 50}));
}

TEST(ItemGeometry, NewDatesAndLinesSitAtTheirAreasEdges) {
    // W = 750: header 70 high, footer 25; a date is 136 x 16.
    EXPECT_EQ(NewDateBounds(TParentType::ptyHeader, 750, 70, 750), RectOf(614, 54, 136, 16));
    EXPECT_EQ(NewDateBounds(TParentType::ptyFooter, 750, 25, 750), RectOf(614, 0, 136, 16));
    EXPECT_EQ(NewLineBounds(TParentType::ptyHeader, 750, 70, 2), RectOf(0, 64, 750, 2));
    EXPECT_EQ(NewLineBounds(TParentType::ptyFooter, 750, 25, 3), RectOf(0, 4, 750, 3));
}

}  // namespace
}  // namespace deskmate::hfedit
