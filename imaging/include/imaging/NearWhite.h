#pragma once
// The T-30's light background: its sensor reads the white sheet as light grey, and pure white is
// what the composition treats as transparent, so near-white pixels are made exactly white.

#include <QImage>

namespace deskmate::imaging {

inline constexpr int kNearWhiteFloor = 180;

inline constexpr bool IsNearWhite(int red, int green, int blue) {
    return red > kNearWhiteFloor && green > kNearWhiteFloor && blue > kNearWhiteFloor;
}

// Makes every pixel whose red, green and blue are all above 180 (strictly) pure white; other
// pixels stay as they are. `image` becomes 24-bit if it was not.
void WhitenNearWhite(QImage& image);

}  // namespace deskmate::imaging
