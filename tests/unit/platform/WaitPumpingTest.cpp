/*
 * Tests the free wait functions against a real Qt event loop. WaitPumping runs posted events while
 * it checks its condition, and gives up after a bound. WaitPolling only checks the condition and
 * leaves queued events alone. Each test calls App first so that a QCoreApplication exists to own
 * the timers.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/WaitPumping.h"

using namespace deskmate::platform;

namespace {
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};
// Creates the application only once and never deletes it, so later tests reuse it. argc and argv
// live at namespace scope because QCoreApplication keeps references to them for its whole life.
void App() {
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}
}  // namespace

TEST(WaitPumping, RunsPostedEventsWhileWaitingAndEndsWhenDone) {
    App();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(WaitPumping(500, [&] { return fired; }));
}

TEST(WaitPumping, IsBoundedWhenNothingHappens) {
    App();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitPumping(5, [] { return false; }));
    // With a bound of 5, the wait must have lasted at least five steps of kWaitStepMs before it
    // returns false.
    EXPECT_GE(clock.elapsed(), 5 * kWaitStepMs);
}

TEST(WaitPumping, PollingSeesAFlagSetByAnotherThreadWithoutRunningEvents) {
    App();
    std::atomic<bool> flag{false};
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    std::thread writer([&] { flag = true; });
    EXPECT_TRUE(WaitPolling(500, [&] { return flag.load(); }));
    writer.join();
    // The singleShot event stays queued through the polling wait and runs only when PumpEvents is
    // called.
    EXPECT_FALSE(eventRan) << "the polling wait must not run events";
    PumpEvents();
    EXPECT_TRUE(eventRan);
}
