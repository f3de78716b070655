/*
 * Shared entry point for the driver tools. It silences Qt's messages, builds a core application
 * and parses options from the arguments and the install-root environment variable. It prints usage
 * on a bad argument or on help, and otherwise runs the tool's steps with a failure sink. That sink
 * prints each line to stderr, prefixed with the tool name.
 */
#include "drvtools/DriverToolMain.h"

#include <QCoreApplication>
#include <cstdio>

namespace deskmate::tools {

namespace {

void PrintLine(std::FILE* stream, const QString& tool, const QString& line) {
    // Flushing after each line keeps notes on stdout and failures on stderr in order when both
    // reach one terminal or log.
    std::fprintf(stream, "%s: %s\n", qPrintable(tool), qPrintable(line));
    std::fflush(stream);
}

}  // namespace

void PrintNote(const QString& tool, const QString& line) {
    PrintLine(stdout, tool, line);
}

int RunDriverTool(int argc, char* argv[], const QString& tool, const QString& what,
                  const std::function<void(const ToolOptions&, const FailureSink&)>& steps) {
    // Run from an installer or sudo there is often no session (XDG_RUNTIME_DIR unset), which Qt
    // would comment on.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own path, which is not an option.
    const ToolOptions options = ParseToolOptions(QCoreApplication::arguments().mid(1),
                                                 qEnvironmentVariable(kInstallRootVariable));
    const QString usage = ToolUsage(tool, what);
    if (!options.error.isEmpty()) {
        PrintLine(stderr, tool, options.error);
        std::fputs(qPrintable(usage), stderr);
        return 0;
    }
    if (options.help) {
        std::fputs(qPrintable(usage), stdout);
        return 0;
    }
    steps(options, [&tool](const QString& line) { PrintLine(stderr, tool, line); });
    return 0;
}

}  // namespace deskmate::tools
