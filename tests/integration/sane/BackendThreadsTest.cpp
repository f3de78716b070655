// Frontends cancel from another thread (or a signal handler) while their own thread closes the
// handle; the backend must neither touch a handle being freed nor leave the board scanning.
// Runs in this process against the in-process simulator; scripts/test --tsan runs it under
// ThreadSanitizer, which sees the races that do not crash.

#include <gtest/gtest.h>
#include <sane/sane.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Eventually.h"
#include "TempDir.h"
#include "protocol/BoardStates.h"
#include "sim/BoardSimulator.h"

extern "C" {
SANE_Status sane_deskmate_init(SANE_Int*, SANE_Auth_Callback);
void sane_deskmate_exit();
SANE_Status sane_deskmate_open(SANE_String_Const, SANE_Handle*);
void sane_deskmate_close(SANE_Handle);
SANE_Status sane_deskmate_start(SANE_Handle);
void sane_deskmate_cancel(SANE_Handle);
}

using namespace deskmate;
using namespace std::chrono_literals;

namespace {

TEST(SaneBackendThreads, CancelRacingCloseStopsTheBoardAndTouchesNoFreedHandle) {
    deskmate::testing::TempDir dir;
    sim::BoardSimulator board(*sim::BoardModel::ForName("R-30T"));
    auto timings = sim::BoardTimings::Uniform(20ms);
    timings.scan = 2 * deskmate::testing::kHangGuard;  // only a stop ends it
    board.SetTimings(timings);
    ASSERT_TRUE(board.Start(dir.File("board.sock")));
    ::setenv("TOVEL_SIMULATOR", dir.File("board.sock").c_str(), 1);
    ASSERT_EQ(sane_deskmate_init(nullptr, nullptr), SANE_STATUS_GOOD);

    // Each round lets the cancels meet close at another point of its work.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        SANE_Handle handle = nullptr;
        ASSERT_EQ(sane_deskmate_open("", &handle), SANE_STATUS_GOOD);
        ASSERT_EQ(sane_deskmate_start(handle), SANE_STATUS_GOOD);
        ASSERT_EQ(board.State(), protocol::kStateScanPC);

        std::atomic<bool> closed{false};
        std::atomic<int> cancels{0};
        std::thread canceller([&] {
            while (!closed) {
                sane_deskmate_cancel(handle);
                ++cancels;
            }
            // The handle is gone now: further cancels are ignored.
            for (int i = 0; i < 100; ++i) sane_deskmate_cancel(handle);
        });
        while (cancels < round * round) std::this_thread::yield();
        sane_deskmate_close(handle);
        closed = true;
        canceller.join();
        EXPECT_TRUE(deskmate::testing::Eventually(
            [&] { return board.State() == protocol::kStateStandby; }));
        EXPECT_TRUE(board.WaitForHostGone(deskmate::testing::kHangGuard));
    }
    sane_deskmate_exit();
    ::unsetenv("TOVEL_SIMULATOR");
}

}  // namespace
