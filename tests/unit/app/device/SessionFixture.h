#pragma once
// A session wired to the scripted transport of tests/support: writes are recorded (and can be
// made to fail), the listener is a callback the test calls, and the main window is a plain
// object that hands every event back to the session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <deque>
#include <vector>

#include "ScriptedTransport.h"
#include "device/AppEvent.h"
#include "device/DeviceSession.h"
#include "platform/ScriptedDialogs.h"
#include "platform/WaitPumping.h"
#include "protocol/Packet.h"

namespace fixture {

using namespace deskmate;
using Bytes = std::vector<std::uint8_t>;

// Records the events the session posted (by type) and the host calls the tests look at.
class Window : public QObject, public device::SessionHost {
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
    void PanelButtons(bool on) override { panelButtons.push_back(on); }
    void ApplyLayout(device::Model model) override { layout = model; }
    void SetDeviceLabel(const QString& label) override { deviceLabel = label; }
    void ShowPanelIdentified() override { ++panelShown; }
    void HidePanelIfAlone() override { ++hiddenToTray; }
    void CloseMainWindow() override { closed = true; }
    void EnableCloseUpdateExit() override { ++serviceAnswers; }
};

inline QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "device_tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

inline device::SessionTexts Texts() {
    device::SessionTexts texts;
    texts.msgConfirmation = QStringLiteral("確認");
    texts.msgUsbOpenErr = QStringLiteral("USBをオープンできません！");
    texts.msgDetatchErr = QStringLiteral("通信が切断されました.");
    texts.msgWriteErr = QStringLiteral("MsgWriteErr");
    texts.msgCmdErr = QStringLiteral("不正なコマンドを受信しました．");
    texts.msgModeErr = QStringLiteral("MsgModeErr");
    texts.labels = {QStringLiteral("Ideawall"), QStringLiteral("Lumaslate"),
                    QStringLiteral("Snapslate")};
    return texts;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        window.session = &session;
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

    // Opens the link and plays the board's arrival up to the first queries.
    void Attach() {
        ASSERT_EQ(session.OpenLink(), 0);
        transport.attach();
        Pump();
    }

    deskmate::testing::ScriptedTransport transport;
    platform::ScriptedDialogs dialogs;
    Window window;
    device::DeviceSession session{deskmate::testing::ScriptedTransport::Api(), Texts(), &window,
                                  window, dialogs};
};

}  // namespace fixture
