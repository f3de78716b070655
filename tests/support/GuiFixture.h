#pragma once
// Builds every window of the application as the program does, with the Japanese built-in texts
// (no Vantor_dm.ini), scripted dialogs and a tray the desktop pretends to offer.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "main/ApplicationWindows.h"
#include "platform/EventLoopWaiter.h"
#include "platform/ScriptedDialogs.h"
#include "settings/AppConfig.h"

namespace guifixture {

using namespace deskmate;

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
    void Start(device::TransportApi transport) {
        m_windows = std::make_unique<main::ApplicationWindows>(transport, dialogs);
        Main().SetTrayProbe([this] { return trayOffered; });
        Main().Session().SetTrayAttempts(1);
        Main().SetUsbAccessProbe(usbProbe);
        Main().SetNoBoardWait(noBoardWaitMs);
        Main().SetExitHandler([this](int code) { exitCode = code; });
        platform::PumpEvents();
    }

    main::TFormMain& Main() { return m_windows->Main(); }
    // Waits (events running) until `done`, at most `limit`: the board simulator answers in real
    // time.
    static bool WaitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return platform::EventLoopWaiter().Pumping(limit, done);
    }
    // Every answer the board sent before this call has been handled by the session (its flags
    // and signals are up to date): a status query goes out, and the session handles its answer
    // (reporting the header/footer readiness) after every earlier one, as the link and the event
    // queue keep the order. A flag the awaited answer sets may have been set before: no barrier.
    void WaitUntilAnswersHandled() {
        int handled = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &Main().Session().Transfers(), &device::TransferSignals::HeaderFooterReady, &Main(),
            [&handled](bool) { ++handled; });
        Main().Session().Query(10, device::RetryKind::None);
        const bool done = WaitFor([&] { return handled > 0; });
        QObject::disconnect(counting);
        ASSERT_TRUE(done) << "the session did not handle the status answer";
    }
    settings::TFormSettings& Settings() { return m_windows->Settings(); }
    main::ApplicationWindows& Windows() { return *m_windows; }
    device::SessionRecord& Rec() { return Main().Session().Record(); }
    std::vector<QString> Texts() const { return dialogs.Texts(); }

    platform::ScriptedDialogs dialogs;
    std::optional<int> exitCode;
    // Set before Start: whether the desktop offers a tray, what libusb says about the bus (the
    // machine the tests run on must not decide what the panel says), and how long the no-board
    // notice waits.
    bool trayOffered = true;
    std::function<main::UsbAccess()> usbProbe = [] { return main::UsbAccess{}; };
    int noBoardWaitMs = 3000;

  private:
    QTemporaryDir m_configDir;
    std::unique_ptr<main::ApplicationWindows> m_windows;
};

}  // namespace guifixture
