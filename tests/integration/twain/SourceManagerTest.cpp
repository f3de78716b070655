// The source manager as applications and sources meet it: catalog, opening, notifications and
// malformed calls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "Eventually.h"
#include "TempDir.h"
#include "TwainApp.h"
#include "twaindsm/TwainStrings.h"

namespace deskmate::testing {
namespace {

namespace fs = std::filesystem;
using platform::TwainString;

// Joins the fixture directory fixed at build time with a file name; nothing checks that the file
// exists, so a missing fixture only shows up when copy_file throws.
std::string Fixture(const std::string& name) {
    return std::string(DESKMATE_TWAIN_FIXTURES) + "/" + name;
}

// The folder holds one usable source, a text file named .ds, an object without DS_Entry, one whose
// DS_Entry gives no identity, a directory named .ds, and a non-.ds file; only the first may enter
// the catalog.
TEST(SourceManager, CatalogKeepsSearchOrderAndSkipsWhatIsNoSource) {
    TempDir dir;
    fs::copy_file(Fixture("FirstR30.ds"), dir.File("a-first.ds"));
    std::ofstream(dir.File("b-broken.ds")) << "not a shared object\n";
    fs::copy_file(Fixture("NoEntry.ds"), dir.File("c-noentry.ds"));
    fs::copy_file(Fixture("Mute.ds"), dir.File("d-mute.ds"));
    fs::create_directory(dir.File("e-folder.ds"));
    std::ofstream(dir.File("readme.txt")) << "ignored\n";
    // Repeats and missing folders are left out; the installed folder comes last.
    const std::string path = dir.Path().string() + ":/nonexistent/twain::" + dir.Path().string();
    // The temporary folder is listed twice, so exactly one "(fixture)" entry in the names below
    // shows that the repeat was scanned once.
    ASSERT_EQ(setenv("DESKMATE_TWAIN_PATH", path.c_str(), 1), 0);

    TwainApp app;
    ::testing::internal::CaptureStderr();
    // stderr is captured across both OpenManager and Sources, so the skip messages land in log
    // whichever of the two calls builds the catalog.
    ASSERT_TRUE(app.OpenManager());
    const std::vector<TW_IDENTITY> sources = app.Sources();
    const std::string log = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> names;
    // A set of Ids: a size of 3 proves the three sources got distinct Ids, and the counts below
    // show that none is zero and none equals the application's own Id.
    std::set<TW_UINT32> ids;
    for (const TW_IDENTITY& s : sources) {
        names.emplace_back(TwainString(s.ProductName));
        ids.insert(s.Id);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"VANTOR R-30 Series (fixture)", "VANTOR R-30 Series",
                                               "VANTOR V-8 Series"}));
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(ids.count(app.Application().Id), 0u);
    // The text file only has to be named; the two objects must carry their specific reasons; the
    // directory must be skipped without a word.
    EXPECT_NE(log.find("b-broken.ds"), std::string::npos) << log;
    EXPECT_NE(log.find("c-noentry.ds: no DS_Entry export"), std::string::npos) << log;
    EXPECT_NE(log.find("d-mute.ds: DS_Entry does not answer its identity"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("e-folder.ds"), std::string::npos) << log;

    // Two sources whose names contain the searched text: the first in the manager's order wins.
    ASSERT_TRUE(app.OpenSource("VANTOR R-30 Series"));
    EXPECT_EQ(TwainString(app.Source().ProductName), "VANTOR R-30 Series (fixture)");
    // MSG_GETDEFAULT here reports the first catalog entry, the fixture that the head of the search
    // path supplied.
    TW_IDENTITY fallback{};
    ASSERT_EQ(app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &fallback), TWRC_SUCCESS);
    EXPECT_EQ(fallback.Id, sources.front().Id);
}

TEST(SourceManager, OpensBySourceNameWhenNoIdIsGiven) {
    // Unset so that only the installed folder is searched, whatever an earlier test left in the
    // environment.
    unsetenv("DESKMATE_TWAIN_PATH");
    TwainApp app;
    ASSERT_TRUE(app.OpenManager());
    TW_IDENTITY wanted{};
    platform::SetTwainString(wanted.ProductName, "VANTOR V-8 Series");
    // wanted carries only a product name and a zero Id; the manager finds the source by that name
    // and writes the Id it assigns back into wanted.
    ASSERT_EQ(app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &wanted), TWRC_SUCCESS);
    EXPECT_NE(wanted.Id, 0u);
    // Stores the identity the manager filled in as the application's current source before
    // addressing it through Ds.
    app.Source() = wanted;
    TW_IDENTITY answered{};
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_IDENTITY, MSG_GET, &answered), TWRC_SUCCESS);
    EXPECT_EQ(TwainString(answered.ProductName), "VANTOR V-8 Series");
    EXPECT_EQ(answered.Id, wanted.Id);  // the source keeps the Id the manager gave it
    // The same source cannot be opened twice by one application.
    TW_IDENTITY again = wanted;
    // A copy of the already open identity is refused with TWCC_MAXCONNECTIONS, which DsmCondition
    // reads straight after the failed call.
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &again), TWRC_FAILURE);
    EXPECT_EQ(app.DsmCondition(), TWCC_MAXCONNECTIONS);
    // Close the source before the manager; the malformed-call test shows that closing the manager
    // first fails with TWCC_SEQERROR.
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &wanted), TWRC_SUCCESS);
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
}

TEST(SourceManager, TwoThreadsOpeningOneSourceOpenItOnce) {
    TempDir dir;
    fs::copy_file(Fixture("SlowLoad.ds"), dir.File("slow.ds"));
    ASSERT_EQ(setenv("DESKMATE_TWAIN_PATH", dir.Path().c_str(), 1), 0);
    TwainApp app;
    ASSERT_TRUE(app.OpenManager());
    TW_IDENTITY slow{};
    for (const TW_IDENTITY& s : app.Sources()) {
        if (TwainString(s.ProductName) == "Slow") slow = s;
    }
    // A zero Id means no source named "Slow" was catalogued, so the race below would test nothing.
    ASSERT_NE(slow.Id, 0u);

    // The module takes a while to load: the second open arrives while the first loads it.
    TW_IDENTITY firstIdentity = slow;
    // Each call gets its own identity copy, because OPENDS writes the assigned Id back into it and
    // the two threads must not write the same struct.
    TW_IDENTITY secondIdentity = slow;
    TW_UINT16 first = TWRC_FAILURE;
    TW_UINT16 second = TWRC_FAILURE;
    // The opener thread and the main thread issue the same OPENDS at nearly the same time, on one
    // application.
    std::thread opener(
        [&] { first = app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &firstIdentity); });
    second = app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &secondIdentity);
    opener.join();
    // Read once, after both calls have finished; the expectation is TWCC_MAXCONNECTIONS whichever
    // thread lost.
    const TW_UINT16 condition = app.DsmCondition();

    // Adding the two booleans counts the successes: exactly one open may win.
    ASSERT_EQ((first == TWRC_SUCCESS) + (second == TWRC_SUCCESS), 1);
    EXPECT_EQ(condition, TWCC_MAXCONNECTIONS);
    // Only the winner's copy holds the Id the manager filled in, so that copy is the one passed to
    // close.
    TW_IDENTITY opened = first == TWRC_SUCCESS ? firstIdentity : secondIdentity;
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &opened), TWRC_SUCCESS);
    // Unset so that later tests do not search a folder that TempDir removes when this test ends.
    unsetenv("DESKMATE_TWAIN_PATH");
}

TEST(SourceManager, RejectsMalformedCallsWithTheirConditionCodes) {
    unsetenv("DESKMATE_TWAIN_PATH");
    TwainApp app;
    TW_IDENTITY scratch{};
    // Before the manager is open for this application.
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &scratch), TWRC_FAILURE);
    EXPECT_EQ(app.DsmCondition(), TWCC_SEQERROR);
    ASSERT_TRUE(app.OpenManager());
    ASSERT_TRUE(app.OpenSource("VANTOR R-30 Series"));

    TW_IDENTITY stranger{};
    // An Id the test never obtained from the manager, standing for a source that is not open.
    stranger.Id = 99999;
    TW_INT32 fd = 0;
    // Each case names the call, runs it through a closure, and gives the return code and the
    // manager condition expected straight after it.
    struct Case {
        const char* what;
        std::function<TW_UINT16()> call;
        TW_UINT16 rc;
        TW_UINT16 condition;
    };
    // The cases share one application with the source open and run in order, so the final close of
    // the manager must fail and leave that state intact for the descriptor call after the loop.
    const std::vector<Case> cases = {
        {"no origin",
         [&] {
             // Entry is called directly with a null origin, bypassing Dsm, which supplies the
             // application identity.
             return app.Entry()(nullptr, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &scratch);
         },
         TWRC_FAILURE, TWCC_BADPROTOCOL},
        {"manager opened twice",
         [&] { return app.Dsm(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr); }, TWRC_FAILURE,
         TWCC_SEQERROR},
        {"enumeration without data",
         [&] { return app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, nullptr); }, TWRC_FAILURE,
         TWCC_BADVALUE},
        {"unknown manager triplet",
         [&] { return app.Dsm(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &scratch); }, TWRC_FAILURE,
         TWCC_BADPROTOCOL},
        {"image group to the manager",
         [&] { return app.Dsm(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &scratch); }, TWRC_FAILURE,
         TWCC_BADPROTOCOL},
        {"unknown source name",
         [&] {
             TW_IDENTITY id{};
             platform::SetTwainString(id.ProductName, "No such source");
             return app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id);
         },
         TWRC_FAILURE, TWCC_NODS},
        {"open without identity",
         [&] { return app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, nullptr); }, TWRC_FAILURE,
         TWCC_BADVALUE},
        {"pass-through to a source not open",
         [&] {
             // Addressed from the application to the stranger: a triplet meant for a source that
             // is not open is refused as a bad destination.
             return app.Entry()(&app.Application(), &stranger, DG_CONTROL, DAT_STATUS, MSG_GET,
                                &scratch);
         },
         TWRC_FAILURE, TWCC_BADDEST},
        {"close a source not open",
         [&] { return app.Dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &stranger); }, TWRC_FAILURE,
         TWCC_NODS},
        {"notification from a stranger",
         [&] {
             // Origin and destination are swapped so it looks like a source announcing to the
             // application; an origin that is not an open source is refused.
             return app.Entry()(&stranger, &app.Application(), DG_CONTROL, DAT_NULL, MSG_XFERREADY,
                                nullptr);
         },
         TWRC_FAILURE, TWCC_BADDEST},
        {"notification with another message",
         [&] {
             // The real source as origin, but OPENDS is not a notification message, so the
             // protocol is wrong rather than the destination.
             return app.Entry()(&app.Source(), &app.Application(), DG_CONTROL, DAT_NULL, MSG_OPENDS,
                                nullptr);
         },
         TWRC_FAILURE, TWCC_BADPROTOCOL},
        {"callback without data",
         [&] { return app.Ds(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, nullptr); },
         TWRC_FAILURE, TWCC_BADVALUE},
        {"descriptor without data",
         [&] { return app.Dsm(DG_CONTROL, DAT_DSMNOTIFY, MSG_GET, nullptr); }, TWRC_FAILURE,
         TWCC_BADVALUE},
        {"status without data", [&] { return app.Dsm(DG_CONTROL, DAT_STATUS, MSG_GET, nullptr); },
         TWRC_FAILURE, TWCC_BADVALUE},
        {"manager closed with a source open",
         [&] { return app.Dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr); }, TWRC_FAILURE,
         TWCC_SEQERROR},
    };
    // The condition is read right after each call, so each case holds only if its own failure sets
    // that code.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.rc) << c.what;
        EXPECT_EQ(app.DsmCondition(), c.condition) << c.what;
    }
    // The same triplet that failed without data now succeeds with a TW_INT32, so the failed calls
    // left the manager and source usable.
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_DSMNOTIFY, MSG_GET, &fd), TWRC_SUCCESS);
    EXPECT_GE(fd, 0);
}

TEST(SourceManager, NotificationsReachTheApplicationOnItsOwnThreadOnlyWhenItAsks) {
    // The test build of the source, whose no-UI acquisition ends without an image.
    setenv("DESKMATE_TWAIN_PATH", DESKMATE_TWAIN_VIRTUAL, 1);
    // An empty image setting makes the no-UI acquisition end with a close request instead of a
    // transfer.
    setenv("DESKMATE_TWAIN_IMAGE", "", 1);
    TwainApp app;
    ASSERT_TRUE(app.OpenManager());
    ASSERT_TRUE(app.OpenSource("VANTOR R-30 Series"));
    // As applications do: asked to close, it disables and closes the source from the callback.
    app.SetOnNotification([&app](TW_UINT16 msg) {
        if (msg == MSG_CLOSEDSREQ) app.CloseSource();
    });
    // ShowUI and ModalUI false with no parent window select the no-UI acquisition.
    TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
    ASSERT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);

    // The notification is handed over only when the application waits for it, and the recorded
    // thread shows the callback ran on the test's own thread.
    const std::vector<ReceivedNotification> got = app.WaitForNotifications();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, MSG_CLOSEDSREQ);
    EXPECT_EQ(got[0].thread, std::this_thread::get_id());
    EXPECT_EQ(got[0].sourceName, "VANTOR R-30 Series");
    EXPECT_TRUE(app.DeliverNow().empty());  // delivered once
    TW_STATUS status{};
    // The callback already closed the source, so the manager refuses the pass-through; the code
    // therefore comes from DsmCondition, not from the source.
    EXPECT_EQ(app.Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
    EXPECT_EQ(app.DsmCondition(), TWCC_BADDEST);  // closed
    // The manager close succeeds only because the callback closed the source; with a source still
    // open it would be a sequence error.
    EXPECT_EQ(app.Dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
}

TEST(SourceManager, WithoutTheDescriptorTheCallbackIsCalledOnTheAnnouncingThread) {
    // The no-UI acquisition announces from a thread of its own.
    setenv("DESKMATE_TWAIN_PATH", DESKMATE_TWAIN_VIRTUAL, 1);
    setenv("DESKMATE_TWAIN_IMAGE", "", 1);
    // Both callback registration triplets are checked; SCOPED_TRACE tags any failure with the one
    // in use.
    for (const TW_UINT16 dat : {TW_UINT16{DAT_CALLBACK}, TW_UINT16{DAT_CALLBACK2}}) {
        SCOPED_TRACE(dat);
        TwainApp app;
        ASSERT_TRUE(app.OpenManager());
        // Opened with Delivery::Immediate and the callback registered through dat; the checks
        // below show the callback then runs on the thread that announces.
        ASSERT_TRUE(app.OpenSource("VANTOR R-30 Series", TwainApp::Delivery::Immediate, dat));
        // The callback fulfils the promise, so the wait below is bounded by kHangGuard instead of
        // hanging if no call arrives; a second notification would make set_value throw.
        std::promise<void> called;
        std::future<void> done = called.get_future();
        app.SetOnNotification([&called](TW_UINT16) { called.set_value(); });
        TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
        ASSERT_EQ(app.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        ASSERT_EQ(done.wait_for(kHangGuard), std::future_status::ready);
        // got still lists the one call already made, recorded with its thread, which must differ
        // from the test thread.
        const std::vector<ReceivedNotification> got = app.DeliverNow();  // nothing was queued
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, MSG_CLOSEDSREQ);
        EXPECT_NE(got[0].thread, std::this_thread::get_id());
        EXPECT_EQ(got[0].sourceName, "VANTOR R-30 Series");
    }
}

}  // namespace
}  // namespace deskmate::testing
