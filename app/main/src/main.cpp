// Vantor_dm: the tray application. One instance per user session; a second start asks the first
// to show its panel and ends.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "client/TovelTransport.h"
#include "main/ApplicationWindows.h"
#include "main/InstanceMessages.h"
#include "main/QtTranslations.h"
#include "main/StartupChoices.h"
#include "platform/ApplicationChannel.h"
#include "platform/QtDialogs.h"
#include "platform/SingleInstanceChannel.h"
#include "platform/SleepWatcher.h"
#include "settings/AppConfig.h"
#include "settings/ConfigText.h"

namespace {

// A parentless critical box titled with the application name; for exceptions not derived from
// std::exception the text is empty.
void ShowError(const QString& text) {
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), text);
}

}  // namespace

// Exit codes: 0 for help, version or an instance already running; 2 for a bad command line; 1 for
// no display or an exception during startup or the event loop; otherwise the event loop's result.
int main(int argc, char* argv[]) {
    using namespace deskmate;
    // Decided before Qt starts: Qt prints its own usage for nothing and aborts without a display.
    const main::CommandLineRequest request =
        main::ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc}, DESKMATE_VERSION);
    switch (request.action) {
        case main::CommandLineRequest::Action::Help:
        case main::CommandLineRequest::Action::Version:
            std::fputs(request.text.c_str(), stdout);
            return 0;
        case main::CommandLineRequest::Action::Error:
            std::fputs(request.text.c_str(), stderr);
            return 2;
        case main::CommandLineRequest::Action::Run:
            break;
    }
    const main::EnvironmentLookup environment = main::ProcessEnvironment();
    if (!main::HasDisplay(environment)) {
        std::fprintf(stderr, "%s\n", main::kNoDisplayLine);
        return 1;
    }
    // Set only when a platform is chosen, and before QApplication is constructed, because Qt picks
    // its platform plugin at construction.
    if (const auto platform = main::ChooseQtPlatform(environment)) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    }

    QApplication app(argc, argv);
    main::ApplyApplicationIdentity(QStringLiteral(DESKMATE_VERSION));
    // The panel lives in the tray: hiding every window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::SingleInstanceChannel channel(platform::kApplicationChannelName);
    switch (channel.ClaimOrNotify(platform::kShowPanelMessage)) {
        case platform::SingleInstanceChannel::Claim::AlreadyRuns:
            return 0;
        // A failed channel is not fatal: this instance runs without single-instance detection.
        case platform::SingleInstanceChannel::Claim::Failed:
            std::fprintf(stderr, "Vantor_dm: cannot create the instance channel; running alone\n");
            break;
        case platform::SingleInstanceChannel::Claim::First:
            break;
    }

    try {
        // Loaded before translations and windows, because both read their text from Config.
        settings::LoadAppConfig();
        main::InstallQtTranslations(settings::Text(settings::Config().HelpLanguage));
        platform::QtDialogs dialogs;
        // The dialogs and windows live only inside the try block and are destroyed when exec
        // returns or an exception leaves it.
        main::ApplicationWindows windows(client::TovelTransport(), dialogs);
        main::TFormMain& panel = windows.Main();

        main::RouteInstanceMessages(channel, panel);
        platform::SleepWatcher sleep;
        // The panel is the context object, so these connections end with it; Suspend and Resume
        // bracket system sleep.
        QObject::connect(&sleep, &platform::SleepWatcher::AboutToSleep, &panel,
                         [&panel] { panel.Session().Suspend(); });
        QObject::connect(&sleep, &platform::SleepWatcher::Resumed, &panel,
                         [&panel] { panel.Session().Resume(); });
        return QApplication::exec();
    } catch (const std::exception& error) {
        // The exception text is decoded with the local 8-bit encoding.
        ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowError(QString());
    }
    return 1;
}
