#pragma once
// The frame both driver tools run in: the command line read, help and usage mistakes shown, one
// line on standard error for each failed step, and exit code 0 whatever happened (installers
// run the tools blindly and must not stop on them).

#include <QString>
#include <functional>

#include "drvtools/ToolOptions.h"

namespace deskmate::tools {

using FailureSink = std::function<void(const QString&)>;

// Runs `steps` with the options and a sink that prints "<tool>: <line>" on standard error.
// Qt's own diagnostics are dropped: the tool's lines are what its user reads.
int RunDriverTool(int argc, char* argv[], const QString& tool, const QString& what,
                  const std::function<void(const ToolOptions&, const FailureSink&)>& steps);

// "<tool>: <line>" on standard output.
void PrintNote(const QString& tool, const QString& line);

}  // namespace deskmate::tools
