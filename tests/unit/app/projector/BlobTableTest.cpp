#include <gtest/gtest.h>

#include <vector>

#include "projector/BlobTable.h"

using namespace deskmate::projector;

namespace {

struct Mask {
    Mask(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h, 0) {}
    void Fill(int left, int top, int w, int h) {
        for (int y = top; y < top + h; ++y) {
            for (int x = left; x < left + w; ++x) bytes[y * width + x] = 1;
        }
    }
    MaskView View() { return {bytes.data(), width, height}; }
    int width;
    int height;
    std::vector<std::uint8_t> bytes;
};

int UsedSlots(const BlobTable& table) {
    int used = 0;
    for (const MarkerBlob& blob : table.Blobs()) used += blob.IsFree() ? 0 : 1;
    return used;
}

}  // namespace

TEST(BlobTable, CollectsRunsIntoBlobsWithTheirBounds) {
    Mask mask(100, 60);
    mask.Fill(10, 5, 20, 20);  // a square
    mask.Fill(50, 5, 12, 1);   // a cap narrower than the body below it
    mask.Fill(45, 6, 25, 15);
    mask.Fill(80, 40, 20, 10);  // reaches the last column: never a blob
    BlobTable table;
    table.Collect(mask.View());

    ASSERT_EQ(UsedSlots(table), 2);
    const MarkerBlob& square = table.Blobs()[0];
    EXPECT_EQ(square.left, 9);
    EXPECT_EQ(square.right, 30);
    EXPECT_EQ(square.top, 5);
    EXPECT_EQ(square.bottom, 24);
    EXPECT_EQ(square.width, 20);
    const MarkerBlob& capped = table.Blobs()[1];
    EXPECT_EQ(capped.left, 44);
    EXPECT_EQ(capped.right, 70);
    EXPECT_EQ(capped.top, 5);
    EXPECT_EQ(capped.bottom, 20);
    EXPECT_EQ(capped.width, 25);
}

TEST(BlobTable, OfferRules) {
    BlobTable table;
    table.Offer(9, 19, 0, 9);   // too short to start a blob
    table.Offer(9, 51, 0, 41);  // too long to start one
    EXPECT_EQ(UsedSlots(table), 0);

    table.Offer(9, 30, 0, 20);
    table.Offer(100, 130, 0, 29);
    table.Offer(0, 80, 1, 79);     // grows the first blob it overlaps, whatever its length
    table.Offer(29, 101, 2, 71);   // the first blob ended on row 1: touches both, grows it
    table.Offer(130, 140, 2, 10);  // the second blob ended on row 0: a new blob
    ASSERT_EQ(UsedSlots(table), 3);
    const MarkerBlob& first = table.Blobs()[0];
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, 101);
    EXPECT_EQ(first.bottom, 2);
    EXPECT_EQ(first.width, 79);
    EXPECT_EQ(table.Blobs()[1].bottom, 0);
    EXPECT_EQ(table.Blobs()[2].left, 130);

    // With every slot taken, a run that grows nothing is dropped.
    for (int i = 3; i < BlobTable::kSlots; ++i) table.Offer(1000 + i * 50, 1020 + i * 50, 10, 19);
    table.Offer(9, 30, 10, 20);
    EXPECT_EQ(UsedSlots(table), BlobTable::kSlots);
    EXPECT_EQ(table.Blobs()[0].bottom, 2);
}

TEST(BlobTable, FilterKeepsMarkerSizesAndShapes) {
    struct Case {
        int width;
        int height;
        bool kept;
    };
    const Case cases[] = {
        {12, 30, false},  // ratio 40
        {20, 20, true},  {10, 10, true},  {40, 40, true},  {9, 10, false},
        {10, 9, false},  {41, 40, false}, {40, 41, false}, {18, 30, true},  // ratio 60
        {17, 30, false},                                                    // 56
        {40, 29, true},                                                     // 137
        {40, 28, false},                                                    // 142
    };
    BlobTable table;
    int slot = 0;
    for (const Case& c : cases) {
        const MarkerBlob blob{100 * slot, 100 * slot + c.width + 1, 50, 50 + c.height, c.width};
        EXPECT_EQ(BlobTable::HasMarkerShape(blob), c.kept) << c.width << " x " << c.height;
        table.Set(slot++, blob);
    }
    table.Filter();
    slot = 0;
    for (const Case& c : cases) EXPECT_EQ(!table.Blobs()[slot++].IsFree(), c.kept);
}
