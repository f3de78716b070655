/*
 * Drives ScanSequence through a RecordingHost that answers each question from its public fields
 * and logs every host call as a short string, then compares the whole log with the expected order.
 * Every run begins with kStart, and Then appends the steps a case expects after it. The second
 * constructor argument picks the T-30 path, which asks whether to compose, prepares a cleaned
 * display and restarts the screen keeper; the other path does none of these. The cases cover a
 * plain scan, composing with the projector, each stop before the link is released, scanner
 * failures, a scan that delivers nothing, and a link that will not reopen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/ScanSequence.h"

namespace deskmate::scan {
namespace {

// Answers as the test sets them and writes down every step the sequence takes.
class RecordingHost final : public ScanHost {
  public:
    bool visible = false;
    bool unsaved = false;
    bool discard = true;
    ComposeAnswer compose = ComposeAnswer::No;
    // ReopenLink answers from the front of this list and drops that answer only while more than
    // one remains, so the last answer repeats for every later call.
    std::vector<bool> reopenResults{true};
    // Returned as they are; 0 lets the sequence go on, and the nonzero values the tests set each
    // lead to an error message.
    int initResult = 0;
    int acquireResult = 0;
    bool pending = false;
    bool connectionBack = true;
    bool captured = true;
    // The sequence takes -1 as a marker search that could not run and then skips showing the
    // sheet; 0 lets it go on.
    int markerSearch = 0;
    std::vector<std::string> log;

    void StopTimers() override { log.push_back("stop timers"); }
    void RestartScreenKeeper() override { log.push_back("keeper"); }
    void RestartPanelPoll() override { log.push_back("poll"); }
    void EnableButtons(bool on) override { log.push_back(on ? "buttons on" : "buttons off"); }
    void ProgressToMinimum() override { log.push_back("progress min"); }
    void ProgressToMaximum() override { log.push_back("progress max"); }
    bool ImageWindowVisible() override { return visible; }
    bool ImageUnsaved() override { return unsaved; }
    bool ConfirmDiscardImage() override {
        log.push_back("ask unsaved");
        return discard;
    }
    ComposeAnswer AskCompose() override {
        log.push_back("ask compose");
        return compose;
    }
    // Only turning projection on is logged, so a call that turns it off leaves no trace in the
    // log.
    void SetProjectionMode(bool on) override {
        if (on) log.push_back("projection");
    }
    bool CaptureProjector() override {
        log.push_back("capture");
        return captured;
    }
    void ShowPanelAfterFailedCapture() override { log.push_back("panel back"); }
    void ReleaseLink() override { log.push_back("release"); }
    bool ReopenLink() override {
        log.push_back("reopen");
        const bool ok = reopenResults.front();
        if (reopenResults.size() > 1) reopenResults.erase(reopenResults.begin());
        return ok;
    }
    int InitialiseTwain() override {
        log.push_back("init");
        return initResult;
    }
    int Acquire() override {
        log.push_back("acquire");
        return acquireResult;
    }
    bool ReceptionPending() override { return pending; }
    void CloseFullScreen() override {}
    // Any message not named here is logged as MsgUsbOpenErr.
    void Show(ScanMessage message) override {
        log.push_back(message == ScanMessage::InitScanErr   ? "MsgInitScanErr"
                      : message == ScanMessage::ExecScanErr ? "MsgExecScanErr"
                      : message == ScanMessage::CaptureErr  ? "MsgCaptureErr"
                                                            : "MsgUsbOpenErr");
    }
    void CloseApplication() override { log.push_back("close app"); }
    void RedisplayImage() override { log.push_back("redisplay"); }
    bool WaitForConnection() override {
        log.push_back("wait");
        return connectionBack;
    }
    void PostBoardGone() override { log.push_back("board gone"); }
    void PrepareDisplay(bool cleanUp) override {
        log.push_back(cleanUp ? "prepare cleaned" : "prepare");
    }
    void SetupWindow(bool projection) override {
        log.push_back(projection ? "setup projection" : "setup plain");
    }
    int FindMarkers() override {
        log.push_back("find markers");
        return markerSearch;
    }
    void ShowSheet() override { log.push_back("show sheet"); }
};

using Log = std::vector<std::string>;
// The three steps every run takes before anything else.
const Log kStart{"stop timers", "buttons off", "progress min"};

// Takes head by value, so kStart itself is never changed by a case.
Log Then(Log head, const Log& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The link is released before TWAIN starts and reopened after acquiring, before the display is
// prepared; a plain board restarts only the panel poll, never the keeper.
TEST(ScanSequence, APlainScanShowsTheSheetAndGivesEverythingBack) {
    RecordingHost host;
    ScanSequence(host, false).Run();
    EXPECT_EQ(host.log,
              Then(kStart, {"release", "init", "acquire", "reopen", "prepare", "setup plain",
                            "show sheet", "buttons on", "progress max", "poll"}));
}

TEST(ScanSequence, AT30AsksToComposeCleansTheSheetAndRestartsItsKeeper) {
    RecordingHost host;
    ScanSequence sequence(host, true);
    sequence.Run();
    // The answer No to the compose question leaves projection unrequested and the window set up
    // plain.
    EXPECT_FALSE(sequence.ProjectionRequested());
    EXPECT_EQ(host.log, Then(kStart, {"ask compose", "release", "init", "acquire", "reopen",
                                      "prepare cleaned", "setup plain", "show sheet", "buttons on",
                                      "progress max", "keeper", "poll"}));
}

TEST(ScanSequence, ComposingCapturesTheProjectorFirstAndSearchesTheMarkersAfter) {
    RecordingHost host;
    host.compose = ComposeAnswer::Yes;
    ScanSequence sequence(host, true);
    sequence.Run();
    EXPECT_TRUE(sequence.ProjectionRequested());
    // The projector is captured before the link is released, and the markers are searched after
    // the projection window is set up, just before the sheet is shown.
    EXPECT_EQ(host.log,
              Then(kStart, {"ask compose", "projection", "capture", "release", "init", "acquire",
                            "reopen", "prepare cleaned", "setup projection", "find markers",
                            "show sheet", "buttons on", "progress max", "keeper", "poll"}));
}

TEST(ScanSequence, AFailedCaptureEndsBeforeTheLinkIsLetGo) {
    RecordingHost host;
    host.compose = ComposeAnswer::Yes;
    host.captured = false;
    ScanSequence(host, true).Run();
    // The link was never released, so nothing is reopened; the buttons, keeper and poll come back
    // as at any early stop.
    EXPECT_EQ(host.log, Then(kStart, {"ask compose", "projection", "capture", "MsgCaptureErr",
                                      "panel back", "buttons on", "keeper", "poll"}));
}

TEST(ScanSequence, AMarkerSearchThatCannotRunLeavesTheSheetUncomposed) {
    RecordingHost host;
    host.compose = ComposeAnswer::Yes;
    host.markerSearch = -1;
    ScanSequence(host, true).Run();
    // Without a marker search the sheet is not shown, and progress reaches its maximum before the
    // buttons come back on, the reverse of a finished scan.
    EXPECT_EQ(host.log,
              Then(kStart, {"ask compose", "projection", "capture", "release", "init", "acquire",
                            "reopen", "prepare cleaned", "setup projection", "find markers",
                            "progress max", "buttons on", "keeper", "poll"}));
}

TEST(ScanSequence, StopsBeforeReleasingTheLinkWhenTheUserDeclines) {
    RecordingHost unsaved;
    unsaved.visible = unsaved.unsaved = true;
    unsaved.discard = false;
    ScanSequence(unsaved, true).Run();
    EXPECT_EQ(unsaved.log, Then(kStart, {"ask unsaved", "buttons on", "keeper", "poll"}));

    RecordingHost closed;
    closed.compose = ComposeAnswer::Closed;
    ScanSequence(closed, true).Run();
    EXPECT_EQ(closed.log, Then(kStart, {"ask compose", "buttons on", "keeper", "poll"}));

    // Index 3 is the first step after kStart, so a hidden window with unsaved changes goes
    // straight to releasing the link.
    RecordingHost hiddenUnsaved;  // a hidden window is not asked about
    hiddenUnsaved.unsaved = true;
    ScanSequence(hiddenUnsaved, false).Run();
    EXPECT_EQ(hiddenUnsaved.log.at(3), "release");
}

// A stop before the link is let go leaves the board connected: whatever the start stopped runs
// again, on either kind of board.
TEST(ScanSequence, EveryStopThatKeepsTheLinkRestartsThePollAndTheKeeper) {
    struct Stop {
        const char* name;
        void (*arrange)(RecordingHost&);
    };
    const Stop stops[] = {
        {"unsaved image kept",
         [](RecordingHost& h) { h.visible = h.unsaved = true, h.discard = false; }},
        {"compose question closed", [](RecordingHost& h) { h.compose = ComposeAnswer::Closed; }},
        {"capture failed",
         [](RecordingHost& h) { h.compose = ComposeAnswer::Yes, h.captured = false; }},
        {"marker search could not run",
         [](RecordingHost& h) { h.compose = ComposeAnswer::Yes, h.markerSearch = -1; }},
    };
    for (const Stop& stop : stops) {
        for (const bool t30 : {true, false}) {
            RecordingHost host;
            stop.arrange(host);
            ScanSequence(host, t30).Run();
            // Stops arranged through a compose answer are skipped on the other board, since it
            // never asks the question.
            if (!t30 && host.compose != ComposeAnswer::No) continue;  // only a T-30 asks
            const Log& log = host.log;
            EXPECT_EQ(log.back(), "poll") << stop.name << (t30 ? " (T-30)" : "");
            EXPECT_EQ(std::count(log.begin(), log.end(), "keeper"), t30 ? 1 : 0) << stop.name;
            EXPECT_EQ(std::count(log.begin(), log.end(), "buttons on"), 1) << stop.name;
        }
    }
}

TEST(ScanSequence, FailuresShowTheirMessageAndReopenTheLink) {
    RecordingHost init;
    init.initResult = 3;
    ScanSequence(init, true).Run();
    // An init failure shows its message and turns the buttons back on before the link is reopened,
    // and the poll is not restarted.
    EXPECT_EQ(init.log, Then(kStart, {"ask compose", "release", "init", "MsgInitScanErr",
                                      "buttons on", "keeper", "reopen"}));

    // Each of these acquire results shows the same ExecScanErr message.
    for (const int result : {4, 5, 6}) {
        RecordingHost acquire;
        acquire.acquireResult = result;
        ScanSequence(acquire, false).Run();
        EXPECT_EQ(acquire.log, Then(kStart, {"release", "init", "acquire", "MsgExecScanErr",
                                             "buttons on", "reopen"}))
            << result;
    }

    RecordingHost lost;
    lost.acquireResult = 6;
    lost.reopenResults = {false};
    ScanSequence(lost, false).Run();
    // If the link will not reopen after a failure, the USB message follows and the application is
    // closed.
    EXPECT_EQ(lost.log, Then(kStart, {"release", "init", "acquire", "MsgExecScanErr", "buttons on",
                                      "reopen", "MsgUsbOpenErr", "close app"}));
}

TEST(ScanSequence, NothingDeliveredKeepsTheImageAndWaitsForTheBoard) {
    RecordingHost back;
    back.pending = true;
    back.visible = true;
    ScanSequence(back, false).Run();
    // A scan still pending after acquiring redisplays the image that is visible, reopens the link
    // and waits for the board rather than showing a sheet.
    EXPECT_EQ(back.log,
              Then(kStart, {"release", "init", "acquire", "redisplay", "reopen", "wait"}));

    RecordingHost gone;
    gone.pending = true;
    gone.connectionBack = false;
    ScanSequence(gone, false).Run();
    // If the connection does not come back, the wait ends with the board reported gone, and
    // neither buttons nor poll are restored.
    EXPECT_EQ(gone.log,
              Then(kStart, {"release", "init", "acquire", "reopen", "wait", "board gone"}));
}

TEST(ScanSequence, ALinkThatWillNotReopenAfterTheSheetClosesTheApplicationLast) {
    RecordingHost host;
    host.reopenResults = {false};
    ScanSequence(host, false).Run();
    // The sheet from a good scan is shown and the run tidied up first; only then do the USB
    // message and the application close follow.
    EXPECT_EQ(host.log, Then(kStart, {"release", "init", "acquire", "reopen", "prepare",
                                      "setup plain", "show sheet", "buttons on", "progress max",
                                      "MsgUsbOpenErr", "close app"}));
}

}  // namespace
}  // namespace deskmate::scan
