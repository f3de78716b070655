// A session that goes while the board is attached and talking: its listener and the transport
// call into it until the link is closed, so it closes the link itself, before its members go,
// whoever owns it and whatever they forgot. Run under the sanitizers (scripts/test --sanitize)
// it also shows no callback reaching the parts already destroyed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "Eventually.h"
#include "client/TovelTransport.h"
#include "device/DeviceSession.h"
#include "sim/BoardSimulator.h"

namespace {

using namespace deskmate;
using namespace std::chrono_literals;
using ::deskmate::testing::Eventually;

QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "device_integration_tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// The main window's part: hands the session's events back to it while it lives.
class Window : public QObject {
  public:
    device::DeviceSession* session = nullptr;
    bool event(QEvent* e) override {
        if (session && session->Dispatch(e)) return true;
        return QObject::event(e);
    }
};

TEST(SessionLifetime, ASessionDestroyedWhileTheBoardFloodsItClosesItsLink) {
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string socket = (dir.path() + QStringLiteral("/board.sock")).toStdString();
    sim::BoardModel model = *sim::BoardModel::ForName("R-30T");
    model.timings = sim::BoardTimings::Uniform(20ms);
    sim::BoardSimulator board(model);
    std::string error;
    ASSERT_TRUE(board.Start(socket, &error)) << error;
    ::setenv("TOVEL_SIMULATOR", socket.c_str(), 1);

    Window window;
    auto session = std::make_unique<device::DeviceSession>(client::TovelTransport(),
                                                           device::SessionTexts{}, &window);
    window.session = session.get();
    ASSERT_EQ(session->OpenLink(), 0);
    ASSERT_TRUE(Eventually([&] { return session->Connected(); })) << "no attach";
    // The listener calls back without a pause while the session goes.
    board.Flood(20000);
    session.reset();
    window.session = nullptr;

    EXPECT_TRUE(board.WaitForHostGone(30s)) << "the link outlived its session";
    board.StopFlood();
    board.Stop();
    ::unsetenv("TOVEL_SIMULATOR");
}

}  // namespace
