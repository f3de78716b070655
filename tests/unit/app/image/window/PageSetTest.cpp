// The pages of an all-pages run: stepping stays inside the set, and the pages leave the window
// in the order scanned.
#include <gtest/gtest.h>

#include "imagewin/PageSet.h"

namespace deskmate::imagewin {
namespace {

ReceivedSheet SheetOfShade(int shade) {
    ReceivedSheet sheet;
    sheet.body = QImage(8, 4, QImage::Format_RGB888);
    sheet.body.fill(qRgb(shade, shade, shade));
    return sheet;
}

TEST(PageSet, SteppingStaysInsideTheSet) {
    PageSet pages;
    EXPECT_EQ(pages.Current(), -1);
    EXPECT_FALSE(pages.Step(0));
    for (int number : {1, 2, 3}) pages.Add(number, SheetOfShade(number * 10));
    // The first page scanned is the one shown.
    ASSERT_EQ(pages.Current(), 0);
    struct Case {
        int delta;
        bool moved;
        int current;
        bool back;
        bool forward;
    };
    const Case steps[] = {
        {-1, false, 0, false, true}, {+1, true, 1, true, true},  {+1, true, 2, true, false},
        {+1, false, 2, true, false}, {-2, true, 0, false, true}, {+3, false, 0, false, true},
    };
    for (const Case& step : steps) {
        EXPECT_EQ(pages.Step(step.delta), step.moved) << step.delta;
        EXPECT_EQ(pages.Current(), step.current);
        EXPECT_EQ(pages.CanStepBack(), step.back);
        EXPECT_EQ(pages.CanStepForward(), step.forward);
    }
    pages.Clear();
    EXPECT_EQ(pages.Current(), -1);
    EXPECT_FALSE(pages.CanStepForward());
}

TEST(PageSet, PagesLeaveInTheOrderScanned) {
    PageSet pages;
    pages.Add(1, SheetOfShade(10));
    EXPECT_FALSE(pages.Several());
    pages.Add(2, SheetOfShade(20));
    pages.Add(4, SheetOfShade(40));
    EXPECT_TRUE(pages.Several());
    EXPECT_EQ(pages.At(2).number, 4);
    const std::vector<QImage> out = pages.OutputImages();
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i], pages.At(int(i)).sheet.body) << i;
    }
    EXPECT_EQ(qRed(out[2].pixel(0, 0)), 40);
}

}  // namespace
}  // namespace deskmate::imagewin
