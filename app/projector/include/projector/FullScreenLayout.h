#pragma once
// The full-screen window's display: the flattened sheet stretched to the screen's width in its
// proportion, or to its height when it is taller than the screen, centred.

#include <QPoint>
#include <QSize>

namespace deskmate::projector {

// H / W, or H / (W * 3 * 0.25) for the squeezed wide T-30 sheet.
double FullScreenRatio(double scanWidth, double scanHeight, bool squeezeWideT30);

// Width Sw and height trunc(Sw * r); a height beyond Sh becomes Sh with the width
// trunc(width * Sh / height).
QSize FullScreenDisplaySize(QSize screen, double r);

// ((window - display) / 2) each way, truncated toward zero.
QPoint CentredDisplay(QSize window, QSize display);

}  // namespace deskmate::projector
