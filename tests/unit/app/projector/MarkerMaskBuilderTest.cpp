#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestSheet.h"
#include "projector/MarkerMaskBuilder.h"

using namespace deskmate::projector;
using namespace deskmate::projector::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cleaning as a sequence of whole-mask passes over M, A and B.
Bytes PassByPass(const RgbImageView& image, int colour) {
    const std::size_t size = static_cast<std::size_t>(image.width) * image.height;
    Bytes m(size), a, b;
    const auto view = [&](Bytes& bytes) {
        return MaskView{bytes.data(), image.width, image.height};
    };
    ClassifyMarkerPixels(image, colour, view(m));
    const auto close = [&](int limit) {
        a = m;
        b = m;
        CloseRowGaps(view(a), limit);
        CloseColumnGaps(view(b), limit);
    };
    if (colour >= kMarkerRed && colour <= kMarkerBlack) {
        close(45);
        for (std::size_t i = 0; i < size; ++i) m[i] = a[i] & b[i];
        close(5);
        for (std::size_t i = 0; i < size; ++i) m[i] = a[i] | b[i];
    } else {
        close(45);
        ClearFromFirstMismatch(view(a), b.data());
        for (std::size_t i = 0; i < size; ++i) m[i] = a[i] & b[i];
    }
    DropRunsOutside(view(m), 10, 40);
    return m;
}

// Ink blobs, rings, strokes and specks in all colours, some of them near the threshold.
TestSheet ScribbledSheet(std::mt19937& rng, int width, int height) {
    TestSheet sheet(width, height);
    std::uniform_int_distribution<int> px(0, width - 1), py(0, height - 1), side(3, 70);
    std::uniform_int_distribution<int> channel(0, 4);
    const std::uint8_t levels[] = {0, 150, 191, 192, 193};
    const auto colour = [&] {
        return Rgb{levels[channel(rng)], levels[channel(rng)], levels[channel(rng)]};
    };
    for (int i = 0; i < 25; ++i) {
        const int s = side(rng);
        switch (i % 4) {
            case 0:
                sheet.Ring(px(rng), py(rng), s, s / 5 + 1, colour());
                break;
            case 1:
                sheet.Rect(px(rng), py(rng), s, side(rng), colour());
                break;
            case 2:
                sheet.Rect(px(rng), py(rng), s * 3, 2, colour());
                break;
            default:
                sheet.Disc(px(rng), py(rng), s, colour());
                break;
        }
    }
    // Bars a few pixels apart: the narrow closing's gaps once the wide closings were ANDed.
    std::uniform_int_distribution<int> gap(1, 7);
    for (int i = 0; i < 8; ++i) {
        const Rgb c = colour();
        const int x = px(rng), y = py(rng), g = gap(rng), s = side(rng);
        if (i % 2) {
            sheet.Rect(x, y, s, 3, c);
            sheet.Rect(x + g, y + 3 + g, s, 3, c);
        } else {
            sheet.Rect(x, y, 3, s, c);
            sheet.Rect(x + 3 + g, y + g, 3, s, c);
        }
    }
    // A dashed line up to the right edge above a line from the left edge: the mismatch walk's
    // clearing runs on from one row into the next.
    for (int i = 0; i < 3; ++i) {
        const int y = py(rng);
        for (int x = width / 2; x < width; x += 7) sheet.Rect(x, y, 4, 1, kBlack);
        sheet.Rect(width - 4, y, 4, 1, kBlack);
        sheet.Rect(0, y + 1, 30, 1, kBlack);
    }
    for (int i = 0; i < width * height / 50; ++i) sheet.Set(px(rng), py(rng), colour());
    return sheet;
}

}  // namespace

TEST(MarkerMaskBuilder, OneSweepEqualsThePassesRunOneByOne) {
    std::mt19937 rng(7);
    const int sizes[][2] = {{1, 1}, {17, 3}, {40, 120}, {203, 97}, {260, 180}};
    for (const auto& size : sizes) {
        for (int colour : {0, 1, 2, 3, 4, 9}) {
            const TestSheet sheet = ScribbledSheet(rng, size[0], size[1]);
            Bytes swept(static_cast<std::size_t>(size[0]) * size[1], 7);
            MarkerMaskBuilder().Build(sheet.View(), colour, {swept.data(), size[0], size[1]});
            ASSERT_EQ(swept, PassByPass(sheet.View(), colour))
                << size[0] << "x" << size[1] << " colour " << colour;
        }
    }
}
