// The borrower's side of sharing the board: it finds the application's channel wherever the
// channel put it, speaks to it from another process, and never asks its own process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"
#include "platform/ApplicationMessages.h"
#include "platform/BoardLoan.h"
#include "platform/EventLoopWaiter.h"
#include "platform/SingleInstanceChannel.h"

using deskmate::platform::BoardLoan;
using deskmate::platform::EventLoopWaiter;
using deskmate::platform::SingleInstanceChannel;

namespace {

// QCoreApplication keeps the argc and argv it is given for as long as it lives, so they are kept
// at namespace scope rather than as locals of App.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// Makes one QCoreApplication for the whole test process and never deletes it; later calls find the
// instance and do nothing. The signal spy and the event-loop pumping below need it.
void App() {
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A fresh UUID in each name keeps one test's channel from meeting a socket left by another test or
// another run.
std::string UniqueName() {
    return "deskmate-loan-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // Saves the current value first; an empty optional removes the variable instead of setting it.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores the saved value, or removes the variable if it had none, so the next loop pass or
    // test sees the environment as it was.
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(BoardLoan, FindsTheChannelWhereverTheApplicationPutsIt) {
    App();
    deskmate::testing::TempDir runtime;
    deskmate::testing::TempDir temporary;
    // Gives the runtime folder owner-only permissions, the usual form of a session runtime folder.
    std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
    // With the session's runtime folder, and without one (Qt's fallback below TMPDIR).
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>(runtime.Path().string()), std::optional<std::string>()}) {
        SCOPED_TRACE(xdg.value_or("no XDG_RUNTIME_DIR"));
        // Both ScopedEnv objects are rebuilt on each pass and restored at its end, in reverse
        // order.
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", xdg);
        ScopedEnv tmpEnv("TMPDIR", temporary.Path().string());
        const std::string name = UniqueName();
        const std::string where =
            SingleInstanceChannel::SocketPath(QString::fromStdString(name)).toStdString();
        ASSERT_FALSE(where.empty());
        // The holder and the borrower must agree only in that the holder's path is among the
        // borrower's candidates; their order is not checked.
        const std::vector<std::string> candidates = BoardLoan::SocketCandidates(name);
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), where), candidates.end())
            << where;
    }
}

TEST(BoardLoan, AnotherProcessAsksAndReturnsButTheHolderNeverAsksItself) {
    App();
    deskmate::testing::TempDir runtime;
    std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.Path().string());
    const std::string name = UniqueName();
    // Nobody holds the channel yet: nothing to ask.
    EXPECT_FALSE(BoardLoan(name).Ask());

    SingleInstanceChannel holder(QString::fromStdString(name));
    // With a timeout of 0 the channel is expected to be claimed at once, since nobody else uses
    // this fresh name.
    ASSERT_EQ(holder.ClaimOrNotify(0), SingleInstanceChannel::Claim::First);
    // The spy is attached before the fork so that no message from the child can arrive unrecorded.
    QSignalSpy received(&holder, &SingleInstanceChannel::MessageReceived);
    // The application's own data source runs in the holder's process.
    BoardLoan own(name);
    EXPECT_FALSE(own.Ask());

    // The child asks and returns through its own BoardLoan, and reports through its exit code: 0
    // when Ask succeeded. It leaves with _exit so that the child does not run gtest's or Qt's
    // teardown.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BoardLoan loan(name);
        const bool asked = loan.Ask();
        loan.Return();
        _exit(asked ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the borrower could not reach the holder";

    // The holder reads its socket only while the event loop runs, so the loop is pumped for up to
    // five seconds, until both messages are in.
    EventLoopWaiter().Pumping(std::chrono::seconds(5), [&] { return received.count() >= 2; });
    ASSERT_EQ(received.count(), 2);
    // The order matters: first the lend request, then the notice that the board was returned.
    EXPECT_EQ(received.at(0).at(0).value<std::uint32_t>(), deskmate::platform::kLendBoardMessage);
    EXPECT_EQ(received.at(1).at(0).value<std::uint32_t>(),
              deskmate::platform::kBoardReturnedMessage);
}
