/*
 * Tests Waiter, which checks a condition, sleeps on an injected clock in steps of Waiter::kStep,
 * and between checks either runs a pump or only polls. FakeClock totals what was slept in Slept(),
 * so the tests can check step counts exactly without real delays. The last test uses SteadyClock
 * to check that real time passes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/EventLoopWaiter.h"
#include "platform/FakeClock.h"

using namespace deskmate::platform;
using namespace std::chrono_literals;

namespace {
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};
void App() {
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}
}  // namespace

TEST(Waiter, PumpingRunsPostedEventsWhileWaitingAndEndsWhenDone) {
    App();
    FakeClock clock;
    // MakeEventLoopWaiter ties the pump to the Qt event loop. The expectation below says the timer
    // event has run after one step, so the condition then holds.
    Waiter waiter = MakeEventLoopWaiter(clock);
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(waiter.Pumping(5000ms, [&] { return fired; }));
    EXPECT_EQ(clock.Slept(), Waiter::kStep) << "one step, then the event had run";
}

TEST(Waiter, AWaitThatRunsOutTakesExactlyItsBoundInSteps) {
    App();
    FakeClock clock;
    int pumps = 0;
    // The second argument is the pump. Counting its calls shows it runs during Pumping and never
    // during Polling.
    Waiter waiter(clock, [&] { ++pumps; });
    EXPECT_FALSE(waiter.Pumping(50ms, [] { return false; }));
    // Slept() keeps its total across calls, so the later checks are running totals: 50, then 80,
    // then 100 ms.
    EXPECT_EQ(clock.Slept(), 50ms);
    EXPECT_EQ(pumps, 5);
    EXPECT_FALSE(waiter.Polling(30ms, [] { return false; }));
    EXPECT_EQ(clock.Slept(), 80ms);
    EXPECT_EQ(pumps, 5) << "the polling form runs no events";
    // Without a condition, Pumping waits out its whole bound and returns false.
    EXPECT_FALSE(waiter.Pumping(20ms));
    EXPECT_EQ(clock.Slept(), 100ms);
}

TEST(Waiter, AConditionAlreadyTrueCostsNoStep) {
    FakeClock clock;
    // An empty pump and no App call still work here, because the condition is true before any step
    // is taken.
    Waiter waiter(clock, {});
    EXPECT_TRUE(waiter.Polling(1000ms, [] { return true; }));
    EXPECT_EQ(clock.Slept(), 0ms);
}

TEST(Waiter, PollingSeesAFlagSetByAnotherThreadWithoutRunningEvents) {
    App();
    std::atomic<bool> flag{false};
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    std::thread writer([&] { flag = true; });
    EXPECT_TRUE(EventLoopWaiter().Polling(5000ms, [&] { return flag.load(); }));
    writer.join();
    EXPECT_FALSE(eventRan) << "the polling wait must not run events";
    PumpEvents();
    EXPECT_TRUE(eventRan);
}

TEST(Waiter, TheSteadyClockReallySleeps) {
    SteadyClock& clock = SteadyClock::Instance();
    const auto before = clock.Now();
    // The return value is ignored. Only the real time that passed is checked.
    Waiter(clock, {}).Polling(20ms, [] { return false; });
    EXPECT_GE(clock.Now() - before, 20ms);
}
