/*
 * Runs one external program within time bounds for starting and for finishing, and reduces the run
 * to an outcome, an exit code and the first line of its merged output. Run is self-contained: each
 * call starts a new process and returns a new CommandResult. Describe gives a short display form
 * of the same command.
 */
#include "drvtools/BoundedCommand.h"

#include <QFileInfo>
#include <QProcess>

namespace deskmate::tools {

namespace {

// A killed program is reaped within this time; SIGKILL cannot be ignored, so this only covers
// the kernel tearing the process down.
constexpr int kReapAfterKillMs = 2000;

// Decodes with the local 8-bit encoding and keeps only the first line, trimmed; for example, "
// warn: x\nmore\n" gives "warn: x", and empty output gives an empty string.
QString FirstLine(const QByteArray& output) {
    const QString text = QString::fromLocal8Bit(output).trimmed();
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

}  // namespace

BoundedCommand::BoundedCommand(QString program, QStringList arguments, CommandBounds bounds)
    : m_program(std::move(program)), m_arguments(std::move(arguments)), m_bounds(bounds) {}

// Drops the program's folder, so "/usr/bin/tool" with arguments {"-a", "b"} reads "tool -a b".
QString BoundedCommand::Describe() const {
    return (QStringList{QFileInfo(m_program).fileName()} + m_arguments).join(QLatin1Char(' '));
}

CommandResult BoundedCommand::Run() const {
    CommandResult result;
    QProcess process;
    // Merged channels mean stderr text can become the first output line, and a null stdin keeps
    // the program from waiting on input.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(m_program, m_arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(static_cast<int>(m_bounds.start.count()))) {
        process.kill();
        process.waitForFinished(kReapAfterKillMs);
        // A program that never started has no output, so Qt's reason for the failure is reported
        // instead.
        result.firstOutputLine = process.errorString();
        return result;
    }
    if (!process.waitForFinished(static_cast<int>(m_bounds.finish.count()))) {
        process.kill();
        process.waitForFinished(kReapAfterKillMs);
        result.outcome = CommandOutcome::TimedOut;
        result.firstOutputLine = FirstLine(process.readAll());
        return result;
    }
    result.firstOutputLine = FirstLine(process.readAll());
    // A crash leaves exitCode at its initial value, and the outcome below follows that value.
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    result.outcome = result.exitCode == 0 ? CommandOutcome::Succeeded : CommandOutcome::Failed;
    return result;
}

}  // namespace deskmate::tools
