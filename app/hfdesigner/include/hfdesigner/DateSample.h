#pragma once
// The picture of a date item: its sample text, centred on white at the item's screen size.

#include "hfdesigner/TImageListItem.h"

namespace deskmate::hfdesigner {

// Redraws the picture of `item` (a date item) at Width x Height from its `text`. Needs a
// QGuiApplication (fonts); does nothing without one or when the item has no area.
void DrawDateSample(TImageListItem& item);

}  // namespace deskmate::hfdesigner
