#pragma once
// The control panels' pictures: vector drawings of our own, painted at whatever size and screen
// scale they are shown, so they stay crisp. The picture lists keep the indexes the panels and
// the session rely on.

#include <QIcon>

namespace deskmate::panels {

// Colour button: 0 colour prohibited (greyed), 1 normal.
QIcon ColourButtonGlyph(int index);
// Indicator lamp: 0 off, 1 on.
QIcon IndicatorPicture(int index);
// R-35 page display: 0 no page lit, 1 to 4 the sheet pages, 5 the projection screen.
QIcon PagePicture(int index);
inline constexpr int kPagePictureCount = 6;
// The R-35 blinking mark over the destination page.
QIcon BlinkMarkPicture();

QIcon PrintGlyph();
QIcon DensityGlyph();
QIcon FeedGlyph();
QIcon StopGlyph();
QIcon PagePrevGlyph();
QIcon PageNextGlyph();
QIcon ScreenGlyph();
QIcon CloseGlyph();
QIcon MiniIconPicture();
// The window background: a caption band over the panel face.
QIcon BackgroundPicture();

}  // namespace deskmate::panels
