#pragma once
// A session wired to the scripted transport of tests/support: writes are recorded (and can be
// made to fail), the listener is a callback the test calls, the main window is a plain object
// that hands every event back to the session, records the session's signals and shows its
// notices as the application does, and every wait of the session runs on a fake clock (a wait
// that runs out costs no real time).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <deque>
#include <vector>

#include "Eventually.h"
#include "ScriptedTransport.h"
#include "SessionTestAccess.h"
#include "device/AppEvent.h"
#include "device/DeviceSession.h"
#include "platform/EventLoopWaiter.h"
#include "platform/FakeClock.h"
#include "platform/ScriptedDialogs.h"
#include "protocol/Packet.h"

namespace fixture {

using namespace deskmate;
// The session's own timers (retries, polling) run on the event loop, in real time.
using ::deskmate::testing::Eventually;
using Bytes = std::vector<std::uint8_t>;

// Records the events the session posted (by type) and the signals the tests look at.
class Window : public QObject {
  public:
    device::DeviceSession* session = nullptr;
    std::vector<int> events;
    std::vector<std::pair<int, std::int64_t>> wParams;
    QString deviceLabel;
    device::Model layout = device::Model::None;
    int panelShown = 0;
    int hiddenToTray = 0;
    std::vector<bool> panelButtons;
    bool closed = false;
    int serviceAnswers = 0;

    bool event(QEvent* e) override {
        const int type = static_cast<int>(e->type());
        if (device::IsApplicationMessage(type)) {
            events.push_back(type);
            if (auto* app = dynamic_cast<device::AppEvent*>(e))
                wParams.emplace_back(type, app->WParam());
        }
        if (session && session->Dispatch(e)) return true;
        return QObject::event(e);
    }
    // Listens to `s` (and hands events to it).
    void Follow(device::DeviceSession& s) {
        session = &s;
        device::PanelSignals& panel = s.Panel();
        connect(&panel, &device::PanelSignals::ButtonsEnabled, this,
                [this](bool on) { panelButtons.push_back(on); });
        connect(&panel, &device::PanelSignals::Identified, this,
                [this](device::Model model, const QString& label) {
                    layout = model;
                    deviceLabel = label;
                });
        connect(&panel, &device::PanelSignals::Ready, this, [this] { ++panelShown; });
        connect(&panel, &device::PanelSignals::HideIfAlone, this, [this] { ++hiddenToTray; });
        connect(&s.Link(), &device::LinkSignals::Ended, this, [this] { closed = true; });
        connect(&s.SettingsReports(), &device::SettingsSignals::ServiceAnswered, this,
                [this] { ++serviceAnswers; });
    }
};

inline QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "device_tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

inline device::NoticeTexts Notices() {
    device::NoticeTexts texts;
    texts.caption = QStringLiteral("確認");
    texts.usbOpenError = QStringLiteral("USBをオープンできません！");
    texts.detachError = QStringLiteral("通信が切断されました.");
    texts.writeError = QStringLiteral("MsgWriteErr");
    texts.commandError = QStringLiteral("不正なコマンドを受信しました．");
    texts.modeError = QStringLiteral("MsgModeErr");
    return texts;
}

// Shows `session`'s notices in `dialogs`, as the main window does.
inline void ShowNotices(device::DeviceSession& session, platform::Dialogs& dialogs) {
    QObject::connect(&session.Notices(), &device::NoticeSignals::Notice, &session,
                     [&dialogs](device::SessionNotice notice) {
                         dialogs.Message(Notices().Text(notice), Notices().caption);
                     });
}

inline device::SessionTexts Texts() {
    device::SessionTexts texts;
    texts.labels = {QStringLiteral("Ideawall"), QStringLiteral("Lumaslate"),
                    QStringLiteral("Snapslate")};
    return texts;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        window.Follow(session);
        ShowNotices(session, dialogs);
        session.SetIntervals(kShortIntervals);
    }
    void TearDown() override { platform::PumpEvents(); }

    // Delivers one IN transfer as the listening thread would.
    void Receive(const Bytes& transfer) {
        ASSERT_NE(transport.callback, nullptr) << "not listening";
        Bytes copy = transfer;
        transport.callback(copy.data(), static_cast<uint32_t>(copy.size()));
    }
    void Reply(std::uint8_t code, std::initializer_list<std::uint8_t> params) {
        Receive(protocol::BuildPacket(
            code, std::span<const std::uint8_t>(params.begin(), params.size())));
    }
    // The device-information reply naming `name`.
    void ReplyModel(const char* name, std::uint8_t modelCode = 0x53) {
        Bytes params(15, 0);
        params[0] = modelCode;
        for (const char* c = name; *c; ++c) params.push_back(static_cast<std::uint8_t>(*c));
        params.push_back(0);
        Receive(protocol::BuildPacket(1, params));
    }
    void Pump() { platform::PumpEvents(); }
    device::SessionRecord& Rec() { return device::SessionTestAccess::Record(session); }

    // Opens the link and plays the board's arrival up to the first queries.
    void Attach() {
        ASSERT_EQ(session.OpenLink(), 0);
        transport.attach();
        Pump();
    }

    // The session's timers, shortened: a retry or a poll comes after a few milliseconds.
    static constexpr device::SessionIntervals kShortIntervals{20, 20, 20, 20, 20};

    deskmate::testing::ScriptedTransport transport;
    platform::ScriptedDialogs dialogs;
    platform::FakeClock clock;
    platform::Waiter waiter = platform::MakeEventLoopWaiter(clock);
    Window window;
    device::DeviceSession session{deskmate::testing::ScriptedTransport::Api(), Texts(), &window,
                                  waiter};
};

}  // namespace fixture
