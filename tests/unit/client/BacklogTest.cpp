// The bound between the listening thread and its user's thread.

#include <gtest/gtest.h>

#include "client/Backlog.h"

namespace deskmate::client {
namespace {

using Admission = Backlog::Admission;

TEST(Backlog, DropsPastTheBoundReportsTheFirstDropAndRearmsOnceCaughtUp) {
    constexpr std::size_t kTransfer = 4096;
    Backlog backlog(4 * (kTransfer + Backlog::kItemCost));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backlog.Admit(kTransfer), Admission::Admitted) << i;
    EXPECT_EQ(backlog.Admit(kTransfer), Admission::DroppedFirst);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(backlog.Admit(kTransfer), Admission::Dropped);
    EXPECT_EQ(backlog.Pending(), backlog.Limit());

    // Handling one frees room for one, but the run of drops is not over until caught up.
    backlog.Release(kTransfer);
    EXPECT_EQ(backlog.Admit(kTransfer), Admission::Admitted);
    EXPECT_EQ(backlog.Admit(kTransfer), Admission::Dropped);
    for (int i = 0; i < 4; ++i) backlog.Release(kTransfer);
    EXPECT_EQ(backlog.Pending(), 0u);
    EXPECT_EQ(backlog.Admit(0), Admission::Admitted);
    backlog.Release(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backlog.Admit(kTransfer), Admission::Admitted);
    EXPECT_EQ(backlog.Admit(kTransfer), Admission::DroppedFirst);
}

TEST(Backlog, EmptyItemsAreBoundedToo) {
    Backlog backlog(10 * Backlog::kItemCost);
    int admitted = 0;
    for (int i = 0; i < 100; ++i) admitted += backlog.Admit(0) == Admission::Admitted;
    EXPECT_EQ(admitted, 10);
}

}  // namespace
}  // namespace deskmate::client
