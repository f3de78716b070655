#pragma once
// Builds every window of the application as the program does, with the Japanese built-in texts
// (no Vantor_dm.ini), scripted dialogs and a tray the desktop pretends to offer.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "Eventually.h"
#include "SessionTestAccess.h"
#include "main/ApplicationWindows.h"
#include "platform/EventLoopWaiter.h"
#include "platform/ScriptedDialogs.h"
#include "protocol/Codes.h"
#include "settings/AppConfig.h"

namespace guifixture {

using namespace deskmate;
// The board simulator answers in real time: the fixtures and their tests wait with the events
// running.
using ::deskmate::testing::Eventually;

inline QApplication& App() {
    static int argc = 1;
    static char arg0[] = "gui_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationVersion(QStringLiteral("2.2.0.0"));
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(m_configDir.isValid());
        settings::LoadAppConfig(m_configDir.path().toStdString());
    }
    void TearDown() override {
        m_windows.reset();
        platform::PumpEvents();
    }

    // Creates the windows and lets the start message run (tray, link).
    void Start(client::TransportApi transport) {
        m_windows = std::make_unique<main::ApplicationWindows>(transport, dialogs);
        Main().SetTrayProbe([this] { return trayOffered; });
        Main().Session().SetTrayAttempts(trayAttempts);
        Main().SetUsbAccessProbe(usbProbe);
        Main().SetNoBoardWait(noBoardWaitMs);
        Main().SetDesktopNotifier([this](const QString&, const QString& body) {
            desktopNotices.push_back(body);
            return notificationService;
        });
        Main().SetExitHandler([this](int code) { exitCode = code; });
        platform::PumpEvents();
    }

    main::TFormMain& Main() { return m_windows->Main(); }
    // The board's state as of this call, and every answer it sent before, have been handled by
    // the session (its flags and signals are up to date). A status query goes out, then a
    // versions query (nothing else asks for them once the board is identified, so no other
    // answer can stand in for its own, as an earlier status answer could for the status query);
    // the listening thread takes the answers in the order the link keeps, so once the versions
    // are in the record every earlier answer has been taken, and what those left for this thread
    // runs in the pump that follows.
    void WaitUntilAnswersHandled() {
        Main().Session().Query(protocol::ToByte(protocol::Code::Status), device::RetryKind::None);
        Rec().SetVersions({}, {});
        ASSERT_TRUE(Main().Session().Query(protocol::ToByte(protocol::Code::Versions),
                                           device::RetryKind::None));
        const bool answered = Eventually([&] { return !Rec().FirmwareVersion().isEmpty(); });
        ASSERT_TRUE(answered) << "the session did not take the versions answer";
        platform::PumpEvents();
    }
    settings::TFormSettings& Settings() { return m_windows->Settings(); }
    main::ApplicationWindows& Windows() { return *m_windows; }
    device::SessionRecord& Rec() { return device::SessionTestAccess::Record(Main().Session()); }
    std::vector<QString> Texts() const { return dialogs.Texts(); }

    platform::ScriptedDialogs dialogs;
    std::optional<int> exitCode;
    // Set before Start: whether the desktop offers a tray (and how often it is tried), what libusb
    // says about the bus (the machine the tests run on must not decide what the panel says), and
    // how long the no-board notice waits.
    bool trayOffered = true;
    int trayAttempts = 1;
    std::function<main::UsbAccess()> usbProbe = [] { return main::UsbAccess{}; };
    int noBoardWaitMs = 3000;
    // The desktop's notification service (never the real one of the machine running the tests):
    // whether there is one, and every notice offered to it.
    bool notificationService = false;
    std::vector<QString> desktopNotices;

  private:
    QTemporaryDir m_configDir;
    std::unique_ptr<main::ApplicationWindows> m_windows;
};

}  // namespace guifixture
