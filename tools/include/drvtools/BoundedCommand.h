#pragma once
// One outside program run with a fixed argument vector (never through a shell) and bounded in
// time: it must start within `start` and end within `finish`, or it is killed.
//
// Threads: Run() blocks the calling thread for at most start + finish + the kill's own bound.

#include <QString>
#include <QStringList>
#include <chrono>

namespace deskmate::tools {

struct CommandBounds {
    std::chrono::milliseconds start{1000};
    std::chrono::milliseconds finish{60000};
};

enum class CommandOutcome {
    Succeeded,   // ended with exit code 0
    Failed,      // ended with another exit code, or crashed
    NotStarted,  // the program could not be started
    TimedOut,    // still running after the bound; killed
};

struct CommandResult {
    CommandOutcome outcome = CommandOutcome::NotStarted;
    int exitCode = -1;
    QString firstOutputLine;  // what the program said first (standard output and error merged)
};

class BoundedCommand {
  public:
    BoundedCommand(QString program, QStringList arguments, CommandBounds bounds = {});

    CommandResult Run() const;

    // "udevadm control --reload": how the command is named in messages.
    QString Describe() const;

  private:
    QString m_program;
    QStringList m_arguments;
    CommandBounds m_bounds;
};

}  // namespace deskmate::tools
