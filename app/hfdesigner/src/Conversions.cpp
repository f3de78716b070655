/*
 * Converts between the designer's screen pixels and board dots by scaling against the 1500-dot
 * strip width. Every conversion rounds through RoundHalfEven, so the same value always rounds the
 * same way in both directions. Also gives the area width for a screen and the text names of the
 * item kinds and areas.
 */
#include "hfdesigner/Conversions.h"

#include <climits>
#include <cmath>

#include "hfdesigner/HfTypes.h"

namespace deskmate::hfdesigner {

int RoundHalfEven(double value) {
    // NaN and infinities give 0.
    if (!std::isfinite(value)) {
        return 0;
    }
    double floorValue = std::floor(value);
    double diff = value - floorValue;
    double result = floorValue;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3,
    // which is odd, so the result is -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floorValue, 2.0) != 0.0)) {
        result = floorValue + 1.0;
    }
    // Results outside int are clamped to INT_MAX or INT_MIN instead of overflowing the cast.
    if (result >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (result <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(result);
}

int ScreenToBoard(int v, int w) {
    // A width of zero or less gives 0 instead of dividing by it.
    if (w <= 0) {
        return 0;
    }
    // For example 3 pixels at W = 1000 is 4.5 dots, which rounds to 4.
    return RoundHalfEven(static_cast<double>(v) * kStripWidth / w);
}

int BoardToScreen(int v, int w) {
    return RoundHalfEven(static_cast<double>(v) * w / kStripWidth);
}

int AreaScreenWidth(int screenWidth) {
    // A 1366-pixel screen gives 1092.8, which rounds to 1093.
    return RoundHalfEven(static_cast<double>(screenWidth) * 80 / 100);
}

int AreaScreenHeight(int boardHeight, int w) {
    // The 140-dot header at W = 750 is 70 pixels; the 50-dot footer is 25.
    return BoardToScreen(boardHeight, w);
}

const char* TypeName(TType type) {
    switch (type) {
        case TType::tyImage:
            return "tyImage";
        case TType::tyString:
            return "tyString";
        case TType::tyLine:
            return "tyLine";
        case TType::tyDate:
            return "tyDate";
        case TType::tyBackground:
            return "tyBackground";
    }
    // A value outside the enumeration prints as "?".
    return "?";
}

const char* ParentTypeName(TParentType area) {
    // Any value other than the footer is named as the header.
    return area == TParentType::ptyFooter ? "ptyFooter" : "ptyHeader";
}

}  // namespace deskmate::hfdesigner
