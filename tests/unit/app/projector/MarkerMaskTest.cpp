#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSheet.h"
#include "projector/MarkerMask.h"

using namespace deskmate::projector;
using deskmate::projector::test::TestSheet;

namespace {

// A mask written as rows of '0' and '1'.
struct TextMask {
    explicit TextMask(const std::vector<std::string>& rows)
        : width(static_cast<int>(rows.at(0).size())), height(static_cast<int>(rows.size())) {
        for (const std::string& row : rows) {
            for (char c : row) bytes.push_back(c == '1' ? 1 : 0);
        }
    }
    MaskView View() { return {bytes.data(), width, height}; }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows(height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) rows[y] += bytes[y * width + x] ? '1' : '0';
        }
        return rows;
    }
    int width;
    int height;
    std::vector<std::uint8_t> bytes;
};

// One column pattern placed in a mask of `width` columns at `column`, everything else 0.
TextMask ColumnMask(const std::string& pattern, int width, int column) {
    std::vector<std::string> rows;
    for (char c : pattern) {
        std::string row(width, '0');
        row[column] = c;
        rows.push_back(row);
    }
    return TextMask(rows);
}

std::string ColumnOf(const TextMask& mask, int column) {
    std::string text;
    for (const std::string& row : mask.Rows()) text += row[column];
    return text;
}

std::vector<std::string> Transposed(const std::vector<std::string>& rows) {
    std::vector<std::string> out(rows[0].size());
    for (const std::string& row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x) out[x] += row[x];
    }
    return out;
}

}  // namespace

TEST(MarkerClassification, ThresholdAndColourTable) {
    struct Case {
        int colour;
        std::uint8_t r, g, b;
        bool marker;
    };
    const Case cases[] = {
        {kMarkerRed, 193, 191, 191, true},
        {kMarkerRed, 192, 100, 100, false},
        {kMarkerRed, 255, 192, 0, false},
        {kMarkerRed, 255, 0, 192, false},
        {kMarkerGreen, 191, 193, 191, true},
        {kMarkerGreen, 191, 193, 192, false},
        {kMarkerBlue, 0, 0, 193, true},
        {kMarkerBlue, 192, 0, 255, false},
        {kMarkerBlack, 191, 191, 191, true},
        {kMarkerBlack, 191, 192, 191, false},
        {kMarkerAnyColour, 192, 192, 192, false},
        {kMarkerAnyColour, 255, 255, 191, true},
        {kMarkerAnyColour, 191, 255, 255, true},
        {kMarkerAnyColour, 255, 191, 255, true},
        {7, 255, 255, 191, true},
        {-1, 192, 255, 200, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMarkerPixel(c.colour, c.r, c.g, c.b), c.marker)
            << "colour " << c.colour << " pixel " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(MarkerClassification, DesignatedColoursTakeNothingWithAChannelAt192OrAbove) {
    // Without a designated colour any channel below 192 marks the pixel; a designated colour
    // never takes a pixel whose "dark" channels reach 192 or whose "lit" channel does not pass it.
    for (int v = 0; v < 256; v += 3) {
        for (int w : {0, 191, 192, 193, 255}) {
            const auto a = static_cast<std::uint8_t>(v);
            const auto b = static_cast<std::uint8_t>(w);
            const bool anyBelow = v < 192 || w < 192;
            EXPECT_EQ(IsMarkerPixel(kMarkerAnyColour, a, b, 255), anyBelow);
            EXPECT_EQ(IsMarkerPixel(kMarkerRed, a, b, 0), v > 192 && w < 192);
            EXPECT_EQ(IsMarkerPixel(kMarkerBlack, a, b, 0), v < 192 && w < 192);
        }
    }
}

TEST(MarkerClassification, MaskFollowsChannelOrderAndStride) {
    TestSheet sheet(5, 2);
    sheet.Set(1, 0, {255, 0, 0});
    sheet.Set(3, 1, {0, 0, 255});
    std::vector<std::uint8_t> mask(10, 9);
    ClassifyMarkerPixels(sheet.View(), kMarkerRed, {mask.data(), 5, 2});
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The same bytes read as a bottom-up BGR bitmap: the blue pixel of the stored second row is
    // the top row's red one.
    RgbImageView bottomUp = sheet.View();
    bottomUp.order = ChannelOrder::Bgr;
    bottomUp.pixels += bottomUp.stride;
    bottomUp.stride = -bottomUp.stride;
    ClassifyMarkerPixels(bottomUp, kMarkerRed, {mask.data(), 5, 2});
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

// A row long enough for every vector width and an odd tail, its channels drawn around the
// threshold: each pixel of it is classified as the single-pixel rule says, in both channel
// orders, for every colour choice.
TEST(MarkerClassification, WideRowsAgreeWithTheSinglePixelRule) {
    constexpr int kWidth = 3 * 64 + 37;
    std::vector<std::uint8_t> pixels(3 * kWidth);
    const std::uint8_t levels[] = {0, 100, 191, 192, 193, 255};
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = levels[(i * 7 + i / 5) % std::size(levels)];
    for (const int colour :
         {kMarkerAnyColour, kMarkerRed, kMarkerGreen, kMarkerBlue, kMarkerBlack}) {
        for (const ChannelOrder order : {ChannelOrder::Rgb, ChannelOrder::Bgr}) {
            std::vector<std::uint8_t> mask(kWidth, 9);
            ClassifyMarkerRow(pixels.data(), order, colour, mask.data(), kWidth);
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = &pixels[3 * x];
                const bool rgb = order == ChannelOrder::Rgb;
                const bool expected =
                    IsMarkerPixel(colour, rgb ? p[0] : p[2], p[1], rgb ? p[2] : p[0]);
                ASSERT_EQ(mask[x], expected ? 1 : 0)
                    << "colour " << colour << (rgb ? " rgb" : " bgr") << " pixel " << x;
            }
        }
    }
}

TEST(MarkerClosing, RowGapsAndTheirEdgeRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1000100", "1111100"},  // a gap of the limit is filled
        {"1000010", "1000010"},  // one longer is not
        {"0001000", "0001000"},  // a gap from the first column has no 1 before it
        {"1000001", "1000001"},  // a 1 in the last column closes nothing
        {"1001001", "1111001"}, {"1010101", "1111101"}, {"0110110", "0111110"},
    };
    for (const Case& c : cases) {
        TextMask mask({c.in, c.in});
        CloseRowGaps(mask.View(), 3);
        EXPECT_EQ(mask.Rows(), (std::vector<std::string>{c.out, c.out})) << c.in;
    }
}

TEST(MarkerClosing, ColumnGapsAndTheirEdgeRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1000100", "1111100"},
        {"1000010", "1000010"},
        {"0001000", "0001000"},  // a gap from the first row has no 1 above it
        {"1000001", "1000001"},  // longer than the limit
        {"1001001", "1111111"},  // the last row takes part
        {"10100000000001", "11100000000001"},
    };
    // Column 3 runs through the sixteen-column blocks, column 18 through the remainder.
    for (int column : {3, 18}) {
        for (const Case& c : cases) {
            TextMask mask = ColumnMask(c.in, 21, column);
            CloseColumnGaps(mask.View(), 3);
            EXPECT_EQ(ColumnOf(mask, column), c.out) << c.in << " in column " << column;
            EXPECT_EQ(mask.Rows(), ColumnMask(c.out, 21, column).Rows());
        }
    }
}

TEST(MarkerClosing, ColumnGapOfTheWideLimitOverManyRows) {
    std::string in = "1" + std::string(45, '0') + "1" + std::string(46, '0') + "1";
    std::string out = std::string(47, '1') + std::string(46, '0') + "1";
    TextMask mask = ColumnMask(in, 40, 33);
    CloseColumnGaps(mask.View(), 45);
    EXPECT_EQ(ColumnOf(mask, 33), out);
}

TEST(MarkerRunFilter, KeepsRunsOf10To40EndingInA0) {
    // Bands 12 columns wide (so their rows survive the row pass) whose columns hold runs of 9,
    // 10, 40 and 41 ending in a 0, and one of 5 reaching the last row.
    const int lengths[] = {9, 10, 40, 41};
    const int height = 50;
    std::vector<std::string> rows(height, std::string(80, '0'));
    const auto band = [&](int left, int top, int length) {
        for (int y = top; y < top + length; ++y) rows[y].replace(left, 12, 12, '1');
    };
    for (int i = 0; i < 4; ++i) band(1 + i * 14, 2, lengths[i]);
    band(57, height - 5, 5);
    std::vector<std::string> expected = rows;
    for (int y = 0; y < height; ++y) {
        expected[y].replace(1, 12, 12, '0');
        expected[y].replace(43, 12, 12, '0');
    }
    TextMask columns(rows);
    DropRunsOutside(columns.View(), 10, 40);
    EXPECT_EQ(columns.Rows(), expected);

    // The same along rows (the last column plays the last row's part).
    TextMask alongRows(Transposed(rows));
    DropRunsOutside(alongRows.View(), 10, 40);
    EXPECT_EQ(alongRows.Rows(), Transposed(expected));
}

TEST(MarkerRunFilter, ColumnPassComesFirst) {
    // A 12 x 12 square with a spike above column 5 making a 45-pixel column: the column pass
    // removes that column, which splits every row of the square into runs of 5 and 6.
    std::vector<std::string> rows(60, std::string(20, '0'));
    for (int y = 40; y < 52; ++y) {
        for (int x = 0; x < 12; ++x) rows[y][x + 2] = '1';
    }
    for (int y = 7; y < 40; ++y) rows[y][7] = '1';
    TextMask mask(rows);
    DropRunsOutside(mask.View(), 10, 40);
    EXPECT_EQ(mask.Rows(), std::vector<std::string>(60, std::string(20, '0')));
}

TEST(MarkerMismatchWalk, ClearsOnToTheNextZeroAcrossRows) {
    TextMask a({"0111", "1100"});
    TextMask b({"0101", "1111"});
    ClearFromFirstMismatch(a.View(), b.bytes.data());
    EXPECT_EQ(a.Rows(), (std::vector<std::string>{"0100", "0000"}));

    TextMask last({"0011", "0111"});
    TextMask lastB({"1111", "1110"});
    ClearFromFirstMismatch(last.View(), lastB.bytes.data());
    EXPECT_EQ(last.Rows(), (std::vector<std::string>{"0011", "0110"}));
}

namespace {

// The rules transcribed pixel by pixel, as the oracle for the passes above.
using Bytes = std::vector<std::uint8_t>;

Bytes ReferenceClose(const Bytes& m, int w, int h, int limit, bool alongRows) {
    Bytes out = m;
    const int lines = alongRows ? h : w;
    const int length = alongRows ? w - 1 : h;
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> std::size_t {
            return alongRows ? static_cast<std::size_t>(line) * w + i
                             : static_cast<std::size_t>(i) * w + line;
        };
        int lastOne = -1;
        for (int i = 0; i < length; ++i) {
            if (!m[at(i)]) continue;
            if (lastOne >= 0 && i - lastOne - 1 >= 1 && i - lastOne - 1 <= limit) {
                for (int k = lastOne + 1; k < i; ++k) out[at(k)] = 1;
            }
            lastOne = i;
        }
    }
    return out;
}

void ReferenceDropRuns(Bytes& m, int w, int h, bool alongRows) {
    const int lines = alongRows ? h : w;
    const int length = alongRows ? w : h;
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> std::size_t {
            return alongRows ? static_cast<std::size_t>(line) * w + i
                             : static_cast<std::size_t>(i) * w + line;
        };
        int run = 0;
        for (int i = 0; i < length; ++i) {
            if (m[at(i)]) {
                ++run;
                continue;
            }
            if (run > 0 && (run < 10 || run > 40)) {
                for (int k = i - run; k < i; ++k) m[at(k)] = 0;
            }
            run = 0;
        }
    }
}

Bytes RandomMask(std::uint32_t& seed, int w, int h) {
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    Bytes m(static_cast<std::size_t>(w) * h, 0);
    const int density = 1 + next(30);
    for (auto& b : m) b = next(100) < density ? 1 : 0;
    for (int r = next(12); r > 0; --r) {
        const int rw = 1 + next(60), rh = 1 + next(60), x0 = next(w), y0 = next(h);
        for (int y = y0; y < std::min(h, y0 + rh); ++y) {
            for (int x = x0; x < std::min(w, x0 + rw); ++x) m[y * w + x] = 1;
        }
    }
    return m;
}

}  // namespace

TEST(MarkerMaskPasses, AgreeWithThePixelByPixelRulesOnRandomMasks) {
    std::uint32_t seed = 12345;
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + (round * 37) % 140;
        const int h = 1 + (round * 53) % 130;
        const Bytes m = RandomMask(seed, w, h);
        for (int limit : {5, 45}) {
            Bytes rows = m;
            CloseRowGaps({rows.data(), w, h}, limit);
            ASSERT_EQ(rows, ReferenceClose(m, w, h, limit, true)) << w << "x" << h;
            Bytes columns = m;
            CloseColumnGaps({columns.data(), w, h}, limit);
            ASSERT_EQ(columns, ReferenceClose(m, w, h, limit, false)) << w << "x" << h;
        }
        Bytes dropped = m;
        DropRunsOutside({dropped.data(), w, h}, 10, 40);
        Bytes expected = m;
        ReferenceDropRuns(expected, w, h, false);
        ReferenceDropRuns(expected, w, h, true);
        ASSERT_EQ(dropped, expected) << w << "x" << h;

        const Bytes other = RandomMask(seed, w, h);
        Bytes walked = m;
        ClearFromFirstMismatch({walked.data(), w, h}, other.data());
        Bytes reference = m;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            if (reference[i] && !other[i]) {
                for (std::size_t k = i; k < reference.size() && reference[k]; ++k) reference[k] = 0;
            }
        }
        ASSERT_EQ(walked, reference) << w << "x" << h;
    }
}
