#pragma once
// One scan from the command line: the board's identity, the acquisition, the file.

#include <QStringList>

namespace deskmate::scancli {

enum ExitCode : int {
    kExitWritten = 0,
    kExitUsage = 1,
    kExitNoBoard = 2,
    kExitNotScanned = 3,  // the board is there but did not scan (busy, firmware-update mode)
    kExitRemoved = 4,     // the board went away during the scan
    kExitCannotWrite = 5,
    kExitScannerFailed = 6,  // the TWAIN manager or data source failed
};

// Runs on the thread of the QApplication the caller made. Prints the written path on stdout,
// progress (on a terminal) and one line per failure on stderr.
int RunScan(const QStringList& arguments);

}  // namespace deskmate::scancli
