#pragma once
// Screen pixels of the designer <-> board dots. W is the width in screen pixels of both areas.
// Both conversions round to the nearest integer, halves to the even neighbour (5 -> 2 at W = 750).

namespace deskmate::hfdesigner {

int ScreenToBoard(int v, int w);
int BoardToScreen(int v, int w);

// Rounds half to even independently of the floating-point environment.
int RoundHalfEven(double value);

// W for a screen `screenWidth` pixels wide: 80 % of it, rounded like the conversions.
int AreaScreenWidth(int screenWidth);

// Height in screen pixels of the header (140 dots) or footer (50 dots) area for W.
int AreaScreenHeight(int boardHeight, int w);

}  // namespace deskmate::hfdesigner
