// The application against a board that floods the link, through the real transport library and
// the in-process simulator: malformed packets (a bad board or a noisy cable) and status replies
// nobody asked for, while the message box about them is up and after it is closed.
#include <QFile>
#include <algorithm>
#include <chrono>
#include <optional>

#include "BoardAppFixture.h"
#include "OffscreenScreens.h"
#include "platform/EventLoopWaiter.h"
#include "sim/BoardSimulator.h"

using namespace guifixture;
using namespace std::chrono_literals;
using deskmate::sim::Fault;

namespace {

const bool kScreenSet = UseOffscreenScreens();

// This process's resident memory, in KiB, as the kernel counts it.
long ResidentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

struct Flood {
    const char* name;
    const char* model;
    std::optional<Fault> spoil;  // none: whole status replies
    bool malformed;              // the frame fails the check (length or checksum)
    std::chrono::seconds length;
};

class FloodedLink : public WithBoard, public ::testing::WithParamInterface<Flood> {};

// A flood leaves at most one message, memory where it was, and an application that takes the
// board again once it has been plugged in anew without the fault. The box stays up through the
// first half of the flood, as a user away from the desk leaves it.
TEST_P(FloodedLink, GivesOneMessageKeepsMemoryFlatAndReconnects) {
    const Flood flood = GetParam();
    StartWithBoard(flood.model);
    ASSERT_TRUE(Eventually([&] { return Main().Session().Connected() && Main().ButtonsOn(); }));

    int open = 0;
    int deepest = 0;
    dialogs.SetWhileMessageShown([&] {
        deepest = std::max(deepest, ++open);
        platform::EventLoopWaiter().Pumping(flood.length / 2);
        --open;
    });
    const long before = ResidentKib();
    board->Flood(1000, flood.spoil);
    platform::EventLoopWaiter().Pumping(flood.length);
    const long after = ResidentKib();
    board->StopFlood();

    EXPECT_EQ(deepest, dialogs.Record().empty() ? 0 : 1) << "a box opened inside another";
    if (flood.malformed) {
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], QStringLiteral("不正なコマンドを受信しました．"));
        EXPECT_EQ(dialogs.Record()[0].caption, QStringLiteral("確認"));
        EXPECT_FALSE(Main().Session().Connected());
    } else {
        // Framed replies are taken as they come (an altered last byte is a status with an
        // error); only a GUI thread falling far behind counts as a bad link.
        EXPECT_LE(Texts().size(), 1u);
    }
    // Generous: each nested box cost megabytes, and a few seconds of them hundreds.
    EXPECT_LT(after - before, 40 * 1024) << before << " KiB before, " << after << " after";

    dialogs.SetWhileMessageShown({});
    board->Unplug();
    ASSERT_TRUE(Eventually([&] { return !Main().Session().Connected(); }));
    board->Replug();
    EXPECT_TRUE(Eventually([&] { return Main().Session().Connected() && Main().ButtonsOn(); }))
        << "not connected again";
    EXPECT_TRUE(Main().isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Floods, FloodedLink,
    // The R-35 turns every status reply into a page event as well.
    ::testing::Values(Flood{"BadChecksum", "R-30T", Fault::BadChecksum, true, 20s},
                      Flood{"WrongLength", "R-30T", Fault::WrongLength, true, 5s},
                      Flood{"AlterLastByte", "R-30T", Fault::AlterLastByte, false, 5s},
                      Flood{"WholeStatusReplies", "R-35", std::nullopt, false, 5s}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
